#pragma once

// The transient notice: one line floating at the bottom of a window, gone by itself after a
// few seconds. It belongs to the window, not to a screen, so it outlives the screen that
// asked for it (the logout notice is read on the screen that replaces the connected space).

#include <QFrame>
#include <QString>

#include <chrono>

class QLabel;

// This widget is "avisPassager"; its text is "texteAvis".
class AvisPassager : public QFrame
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds dureeHabituelle{4000};

    // Shows the notice on the top-level window of `ou`, replacing the notice already shown
    // there. Returns the notice (owned by the window).
    static AvisPassager *montrer(QWidget *ou, const QString &texte,
                                 std::chrono::milliseconds duree = dureeHabituelle);

    QString texte() const;

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    AvisPassager(QWidget *fenetre, const QString &texte, std::chrono::milliseconds duree);
    void placer();

    QLabel *m_texte;
};
