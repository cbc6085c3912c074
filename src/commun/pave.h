#pragma once

#include "secrets/texte_secret.h"

#include <QString>
#include <QWidget>

#include <array>

class QKeyEvent;

// The row of dots that fill as digits are typed. Read by assistive technologies as one text.
class PointsDuCode : public QWidget
{
    Q_OBJECT

public:
    explicit PointsDuCode(QWidget *parent = nullptr);

    void definir(int total, int saisis);
    int total() const { return m_total; }
    int saisis() const { return m_saisis; }

    // "3 chiffres sur 4 saisis": what a screen reader says for the whole row.
    static QString texteAccessible(int saisis, int total);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_total = 0;
    int m_saisis = 0;
};

// The on-screen keypad. It keeps nothing typed: the owner holds the code, gives it back through
// definir() after every surChangement, and decides alone when to validate or clear it.
// A change comes as a secret of its own: the owner moves it into its TexteSecret; what it leaves
// there is scrubbed when the signal returns. Champs::code shares the owner's allocation (its
// texte()), so the keypad's copy reads zeros once the owner scrubs its code.
// While it is shown, the keyboard types on it from anywhere in its window (unless a text field
// has the focus): the digits of the main row and of the numeric pad, Backspace for erase and
// Enter for the validation key, each pressing the matching key, ripple included; a key that is
// disabled takes nothing. Enter on another button still presses that button. The arrow keys move
// the focus across the 3×4 grid; Space presses the focused key.
// surChangement and surValidation are emitted from inside a key's click: an owner that takes the
// keypad down in response must use hide() or deleteLater(), never delete it on the spot.
class PaveNumerique : public QWidget
{
    Q_OBJECT

public:
    struct Champs
    {
        int longueur = 4;
        QString code;
        bool actif = true;
        QString libelleValidation = QStringLiteral("OK");
    };

    explicit PaveNumerique(QWidget *parent = nullptr);
    explicit PaveNumerique(const Champs &champs, QWidget *parent = nullptr);

    // Everything the keypad shows comes from here; the owner calls it at every refresh.
    void definir(const Champs &champs);

    int longueur() const { return m_champs.longueur; }
    const QString &code() const { return m_champs.code; }
    bool actif() const { return m_champs.actif; }
    QString libelleValidation() const { return m_champs.libelleValidation; }
    // The key "1", where the focus goes when the keypad is offered anew.
    QWidget *premiereTouche() const;

signals:
    void surChangement(TexteSecret &code);
    void surValidation();

protected:
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *objet, QEvent *event) override;

private:
    class Touche;

    // The key a press of the physical keyboard stands for, or null.
    Touche *toucheDuClavier(const QKeyEvent &event) const;
    // Whether the keypad takes that press, sent to cible.
    bool prendLeClavier(const QWidget *cible, const QKeyEvent &event) const;
    // Moves the focus from depuis one step along the grid, over disabled keys; false at an edge.
    bool deplacerFocus(const Touche *depuis, int key);
    // The keys in reading order: 1 to 9, erase, 0, validation.
    std::array<Touche *, 12> grille() const;

    // Hands the owner the code that a key press makes; the count is announced when it comes back.
    void saisir(TexteSecret code);
    void ajouter(QChar chiffre);
    void effacer();
    void valider();
    bool validationPossible() const;
    void actualiser();

    Champs m_champs;
    PointsDuCode *m_points = nullptr;
    std::array<Touche *, 10> m_chiffres{};
    Touche *m_effacer = nullptr;
    Touche *m_valider = nullptr;
    QWidget *m_annonceDecompte = nullptr;
    bool m_saisie = false;
};
