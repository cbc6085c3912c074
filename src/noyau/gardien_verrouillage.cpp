/*
 * Turns user input and desktop lock signals into calls that lock the Ouverture or make it drop
 * half-typed input. An application-wide event filter restarts two single-shot timers at each
 * input, and their expiry calls back into the Ouverture. Its change signal in turn starts or stops
 * them, so a lock, which moves the step to choixMembre, also ends the countdown.
 */
#include "noyau/gardien_verrouillage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

bool estUneSaisie(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

} // namespace

GardienVerrouillage::GardienVerrouillage(Ouverture &ouverture, QWidget *fenetre, Delais delais)
    : m_ouverture(ouverture), m_fenetre(fenetre), m_inactivite(new QTimer(this)),
      m_saisie(new QTimer(this))
{
    m_inactivite->setSingleShot(true);
    m_inactivite->setInterval(delais.inactivite);
    connect(m_inactivite, &QTimer::timeout, this, [this] { m_ouverture.verrouiller(RaisonVerrouillage::inactivite); });
    m_saisie->setSingleShot(true);
    m_saisie->setInterval(delais.saisie);
    connect(m_saisie, &QTimer::timeout, this, [this] { m_ouverture.oublierSaisies(false); });
    connect(&m_ouverture, &Ouverture::change, this, &GardienVerrouillage::suivreEtape);
    QCoreApplication::instance()->installEventFilter(this);
    // The signal reports only later changes, so a step already reached is taken into account here.
    suivreEtape();
}

GardienVerrouillage::~GardienVerrouillage()
{
    // The application object may already be gone at this point, and instance() is then null.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void GardienVerrouillage::ecouter(std::unique_ptr<SignauxSession> source)
{
    // Replacing the source destroys the previous one, and its connection with it; null just ends
    // the listening.
    m_source = std::move(source);
    if (m_source)
        connect(m_source.get(), &SignauxSession::verrouillage, this, &GardienVerrouillage::signaler);
}

void GardienVerrouillage::signaler(RaisonVerrouillage raison)
{
    // Nothing is left readable even where nothing locks (the space code screen, a half-typed code).
    m_ouverture.oublierSaisies(true);
    m_ouverture.verrouiller(raison);
}

bool GardienVerrouillage::etapeSurveillee() const
{
    const EtapeOuverture etape = m_ouverture.etat().etape;
    return etape == EtapeOuverture::ouvert || etape == EtapeOuverture::codePersonnel;
}

void GardienVerrouillage::suivreEtape()
{
    // Each step the delay applies to starts it afresh; the others stop it.
    if (!etapeSurveillee()) {
        m_inactivite->stop();
        m_saisie->stop();
    } else if (!m_inactivite->isActive()) {
        // A notification is not input, so a running countdown is left alone: with five minutes,
        // input at 0:00 and a notification at 3:00 still lock at 5:00.
        m_inactivite->start();
    }
}

void GardienVerrouillage::activite()
{
    if (!etapeSurveillee())
        return;
    // Calling start() on a running timer begins its full interval again.
    m_inactivite->start();
    m_saisie->start();
}

bool GardienVerrouillage::eventFilter(QObject *objet, QEvent *evenement)
{
    const QEvent::Type type = evenement->type();
    if (estUneSaisie(type)) {
        activite();
    } else if (objet == m_fenetre && m_fenetre) {
        // Out of sight: nothing half typed nor any number stays for whoever brings it back.
        if ((type == QEvent::WindowStateChange && m_fenetre->isMinimized()) || type == QEvent::Hide)
            m_ouverture.oublierSaisies(true);
    }
    // False lets the event go on to its target; this filter only observes.
    return false;
}
