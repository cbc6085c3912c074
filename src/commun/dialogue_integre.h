#pragma once

// A dialog drawn inside the window rather than as a window of its own: a box over a dimmed
// backdrop that covers the whole window. No window manager frames it, so it has one title (its
// own heading), no minimise or maximise button, rounded corners, and it always sits at the
// centre of the window it belongs to.
//
// While it is open nothing behind it takes input: the backdrop takes every click, Tab and
// Shift+Tab go round the box's controls only, and key presses and shortcuts stop at it. Escape
// rejects it, as closing it does. Assistive technologies see the box as a dialog named after its
// title, so a screen reader says "<title> dialog" when the focus enters it.

#include <QPointer>
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The backdrop is "voileDialogue" (set objectName() for the dialog itself); the box
// "boiteDialogue", its heading "titreDialogue".
class DialogueIntegre : public QWidget
{
    Q_OBJECT
public:
    enum Resultat { rejete = 0, accepte = 1 };

    // Built hidden over the window of `proprietaire`, and destroyed with `proprietaire` (a screen
    // that goes takes its open dialog along, whose answer then never comes).
    DialogueIntegre(const QString &titre, QWidget *proprietaire);
    ~DialogueIntegre() override;

    QString titre() const { return m_titre; }

    // The column under the title, where the content goes.
    QVBoxLayout *contenu() const { return m_contenu; }
    // A text button added to the row of actions, in order from left to right.
    QPushButton *ajouterBouton(const QString &texte, const QString &nomObjet);
    // Where the focus goes on opening (by default the first button added).
    void definirFocusInitial(QWidget *widget) { m_focusInitial = widget; }

    // Shows the dialog and gives the focus to its first button; returns at once.
    void ouvrir();
    // Close with that answer: hides the dialog, gives the focus back to where it was, emits
    // fini() then deletes the dialog later. Only the first call counts.
    void accepter() { terminer(accepte); }
    void rejeter() { terminer(rejete); }
    void terminer(Resultat resultat);

    // The box's width for a window of that width: at most 560, 24 pixels clear of each side,
    // never under 280.
    static int largeurPour(int largeurFenetre, int largeurPreferee);
    // The dialog open over that widget's window, if any.
    static DialogueIntegre *ouvertSur(const QWidget *widget);

    QFrame *boite() const { return m_boite; }

signals:
    void fini(DialogueIntegre::Resultat resultat);

protected:
    bool event(QEvent *evenement) override;
    bool eventFilter(QObject *objet, QEvent *evenement) override;
    bool focusNextPrevChild(bool suivant) override;
    void keyPressEvent(QKeyEvent *evenement) override;
    void closeEvent(QCloseEvent *evenement) override;
    void paintEvent(QPaintEvent *evenement) override;

    // The preferred width of the box, before largeurPour() bounds it by the window.
    void definirLargeurPreferee(int largeur) { m_largeurPreferee = largeur; }

private:
    void placer();
    QList<QWidget *> arretsDuClavier() const;

    QString m_titre;
    QFrame *m_boite;
    QVBoxLayout *m_contenu;
    QHBoxLayout *m_actions;
    QPointer<QWidget> m_focusInitial;
    QPointer<QWidget> m_focusAvant;
    int m_largeurPreferee = 400;
    bool m_termine = false;
};
