/*
 * Puts a recording handler on a host channel for the object's lifetime: each call is logged, shown
 * to the test's hook, held on a signal if asked, then answered or made to fail.
 */
#include "hote_de_test.h"

#include <QCoro/QCoroSignal>

#include <stdexcept>

HoteDeTest::HoteDeTest(CanalHote &canal) : m_canal(canal)
{
    m_precedent = m_canal.definirGestionnaire([this](AppelHote appel) { return repondre(std::move(appel)); });
}

HoteDeTest::~HoteDeTest()
{
    // Nobody may be left waiting on a handler that is going away.
    retenir = false;
    liberer();
    m_canal.definirGestionnaire(std::move(m_precedent));
}

QList<bool> HoteDeTest::captures() const
{
    QList<bool> valeurs;
    for (const AppelHote &appel : m_appels) {
        if (appel.methode == CanalHote::captureBloquee)
            valeurs.append(appel.argument.toMap().value(QStringLiteral("actif")).toBool());
    }
    return valeurs;
}

QCoro::Task<ReponseHote> HoteDeTest::repondre(AppelHote appel)
{
    m_appels.append(appel);
    if (surAppel)
        surAppel(appel);
    if (retenir) {
        ++m_enAttente;
        // The answer is chosen after this wait, so a test may still change reponse or lever while
        // a call is held.
        co_await qCoro(this, &HoteDeTest::liberation);
        --m_enAttente;
    }
    if (lever)
        throw std::runtime_error("hôte en panne");
    co_return reponse;
}
