// The Secret Service through QtKeychain, which loads libsecret at run time.

#include "acces_serveur/coffre.h"

#include "acces_serveur/bus_de_session.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

namespace {

const QString service = QStringLiteral("VELMARIN");

// Runs the job to its end; the job goes once its answer has been read.
QCoro::Task<QKeychain::Error> executer(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    // A file of QSettings in clear beside the program would defeat the whole point.
    job->setInsecureFallback(false);
    QPointer<QKeychain::Job> garde(job);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return garde ? job->error() : QKeychain::OtherError;
}

class CoffreTrousseau final : public Coffre
{
public:
    explicit CoffreTrousseau(QString entree) : m_entree(std::move(entree)) {}

    QCoro::Task<bool> garder(QString code) override
    {
        if (!busDeSession())
            co_return false;
        std::unique_ptr<QKeychain::WritePasswordJob, Effaceur> job(new QKeychain::WritePasswordJob(service));
        job->setKey(m_entree);
        job->setTextData(code);
        co_return co_await executer(job.get()) == QKeychain::NoError;
    }

    QCoro::Task<LectureCoffre> lire() override
    {
        if (!busDeSession())
            co_return LectureCoffre::indisponible();
        std::unique_ptr<QKeychain::ReadPasswordJob, Effaceur> job(new QKeychain::ReadPasswordJob(service));
        job->setKey(m_entree);
        const QKeychain::Error erreur = co_await executer(job.get());
        if (erreur == QKeychain::EntryNotFound)
            co_return LectureCoffre::aucun();
        if (erreur != QKeychain::NoError)
            co_return LectureCoffre::indisponible();
        const QString code = job->textData().trimmed();
        if (code.isEmpty())
            co_return LectureCoffre::aucun();
        co_return LectureCoffre::trouve(code);
    }

    QCoro::Task<> oublier() override
    {
        if (!busDeSession())
            co_return;
        std::unique_ptr<QKeychain::DeletePasswordJob, Effaceur> job(new QKeychain::DeletePasswordJob(service));
        job->setKey(m_entree);
        co_await executer(job.get());
    }

private:
    // A job is let go from the event loop: its own signal may still be on its way out.
    struct Effaceur
    {
        void operator()(QKeychain::Job *job) const { job->deleteLater(); }
    };

    QString m_entree;
};

} // namespace

std::unique_ptr<Coffre> coffreDeLaPlateforme(const QString &adresseSite)
{
    return std::make_unique<CoffreTrousseau>(entreeDuCoffre(adresseSite));
}
