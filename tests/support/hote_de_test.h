#pragma once

// Stands in for the window's native code on a host channel: records every call in order and
// answers as the test says, at once or only when released. The previous handler comes back
// when it goes.

#include "carte/canal_hote.h"

#include <QList>
#include <QObject>

#include <functional>

class HoteDeTest : public QObject
{
    Q_OBJECT

public:
    explicit HoteDeTest(CanalHote &canal = CanalHote::application());
    ~HoteDeTest() override;

    // The answer to every call; `lever` throws instead of answering.
    ReponseHote reponse = ReponseHote::ok;
    bool lever = false;
    // Holds every answer until liberer().
    bool retenir = false;
    // Runs as each call arrives, before it is answered: what the screen shows at that moment.
    std::function<void(const AppelHote &)> surAppel;

    const QList<AppelHote> &appels() const { return m_appels; }
    // The "actif" value of each "captureBloquee" call, in order.
    QList<bool> captures() const;
    int enAttente() const { return m_enAttente; }
    void liberer() { emit liberation(); }

signals:
    void liberation();

private:
    QCoro::Task<ReponseHote> repondre(AppelHote appel);

    CanalHote &m_canal;
    CanalHote::Gestionnaire m_precedent;
    QList<AppelHote> m_appels;
    int m_enAttente = 0;
};
