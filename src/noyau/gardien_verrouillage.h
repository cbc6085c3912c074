#pragma once

// Locks the space when its member walks away: no input for a while in the connected space or on the
// personal code screen, the desktop session locked, put to sleep or handed to another user. It also
// asks the screens to drop what is half typed (after a minute without input, and at once when the
// window is minimised or hidden) and to veil a card number on show.

#include "noyau/ouverture.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QTimer;
class QWidget;

// The desktop's own lock signals, one source per platform: whatever it reports goes to
// GardienVerrouillage::signaler().
class SignauxSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void verrouillage(RaisonVerrouillage raison);
};

// No input for this long in the connected space or on the personal code screen locks the space; a
// code typed and left this long is dropped.
struct DelaisVerrouillage
{
    std::chrono::milliseconds inactivite = std::chrono::minutes(5);
    std::chrono::milliseconds saisie = std::chrono::seconds(60);
};

class GardienVerrouillage : public QObject
{
    Q_OBJECT
public:
    using Delais = DelaisVerrouillage;

    // Watches the input that reaches the application and the state of fenetre, the program's window.
    GardienVerrouillage(Ouverture &ouverture, QWidget *fenetre, Delais delais = {});
    ~GardienVerrouillage() override;

    // Takes the desktop's signals from this source (owned from now on).
    void ecouter(std::unique_ptr<SignauxSession> source);
    // A lock reported by the desktop.
    void signaler(RaisonVerrouillage raison);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void suivreEtape();
    void activite();
    bool etapeSurveillee() const;

    Ouverture &m_ouverture;
    QPointer<QWidget> m_fenetre;
    QTimer *m_inactivite;
    QTimer *m_saisie;
    std::unique_ptr<SignauxSession> m_source;
};

// The source of this platform: D-Bus on Linux (the session's screen savers, logind on the system bus),
// the window's session and power messages on Windows. A bus or service that is absent is not listened to.
std::unique_ptr<SignauxSession> signauxDeLaPlateforme(QWidget *fenetre);
