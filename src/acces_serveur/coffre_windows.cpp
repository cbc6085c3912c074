// The Credential Manager: one generic credential per site, for this device only.

#include "acces_serveur/coffre.h"
#include "acces_serveur/identifiants_windows.h"
#include "secrets/ecrasement.h"

namespace {

// None of the three methods awaits anything: each does its work before the caller gets the task
// back, blocking the calling thread meanwhile.
class CoffreWindows final : public Coffre
{
public:
    explicit CoffreWindows(QString entree) : m_entree(std::move(entree)) {}

    QCoro::Task<bool> garder(QString code) override
    {
        QByteArray octets = code.toUtf8();
        // The outcome is held in a variable so that the UTF-8 copy is overwritten whether or not
        // the write succeeded.
        const bool ecrit = identifiants::ecrire(m_entree, octets);
        ecraserOctets(octets);
        co_return ecrit;
    }

    QCoro::Task<LectureCoffre> lire() override
    {
        identifiants::Identifiant lu;
        const identifiants::Lecture lecture = identifiants::lire(m_entree, lu);
        if (lecture == identifiants::Lecture::absent)
            co_return LectureCoffre::aucun();
        if (lecture == identifiants::Lecture::echec)
            co_return LectureCoffre::indisponible();
        // Decoding makes its own copy, so it has to come before the bytes are overwritten.
        const QString code = QString::fromUtf8(lu.octets).trimmed();
        ecraserOctets(lu.octets);
        // An entry of nothing but white space counts as no code, not as a failed read.
        if (code.isEmpty())
            co_return LectureCoffre::aucun();
        co_return LectureCoffre::trouve(code);
    }

    QCoro::Task<> oublier() override
    {
        identifiants::effacer(m_entree);
        co_return;
    }

private:
    QString m_entree;
};

} // namespace

std::unique_ptr<Coffre> coffreDeLaPlateforme(const QString &adresseSite)
{
    return std::make_unique<CoffreWindows>(entreeDuCoffre(adresseSite));
}
