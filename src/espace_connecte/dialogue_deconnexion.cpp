#include "espace_connecte/dialogue_deconnexion.h"

#include "commun/elements_communs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <coroutine>
#include <memory>

namespace {

// Awaits the end of a dialog. QCoro's signal awaiter would never resume if the dialog were
// destroyed first; this one resumes once, on whichever comes first, and always from the event
// loop rather than from inside the dialog's own signal.
class FinDuDialogue
{
public:
    explicit FinDuDialogue(DialogueIntegre *dialogue) : m_dialogue(dialogue) {}

    bool await_ready() const noexcept { return !m_dialogue; }

    void await_suspend(std::coroutine_handle<> suite)
    {
        auto reprendre = [etat = m_etat, suite] {
            if (std::exchange(etat->repris, true))
                return;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [suite] { suite.resume(); },
                                      Qt::QueuedConnection);
        };
        QObject::connect(m_dialogue, &DialogueIntegre::fini, m_dialogue,
                         [etat = m_etat, reprendre](DialogueIntegre::Resultat resultat) {
                             etat->accepte = resultat == DialogueIntegre::accepte;
                             reprendre();
                         });
        QObject::connect(m_dialogue, &QObject::destroyed, reprendre);
    }

    bool await_resume() const noexcept { return m_etat->accepte; }

private:
    struct Etat
    {
        bool repris = false;
        bool accepte = false;
    };
    QPointer<DialogueIntegre> m_dialogue;
    std::shared_ptr<Etat> m_etat = std::make_shared<Etat>();
};

} // namespace

DialogueDeconnexion::DialogueDeconnexion(QWidget *proprietaire)
    : DialogueIntegre(QStringLiteral("Se déconnecter ?"), proprietaire)
{
    setObjectName(QStringLiteral("dialogueDeconnexion"));
    auto *texte = new Libelle(QStringLiteral("La session sera fermée sur le serveur, et cet appareil oubliera le code "
                                             "de votre espace. Vous devrez le ressaisir."),
                              {.taille = 14, .couleur = Palette::grisBleu, .hauteurLigne = 1.45});
    texte->setObjectName(QStringLiteral("texteDialogue"));
    contenu()->addWidget(texte);

    // Enter must not log out by accident: the focus starts on "Annuler".
    QPushButton *annuler = ajouterBouton(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"));
    QPushButton *confirmer = ajouterBouton(QStringLiteral("Se déconnecter"), QStringLiteral("boutonSeDeconnecter"));
    connect(annuler, &QPushButton::clicked, this, &DialogueIntegre::rejeter);
    connect(confirmer, &QPushButton::clicked, this, &DialogueIntegre::accepter);
}

QCoro::Task<bool> confirmerDeconnexion(QWidget *proprietaire)
{
    QPointer<DialogueDeconnexion> dialogue = new DialogueDeconnexion(proprietaire);
    dialogue->ouvrir();
    co_return co_await FinDuDialogue(dialogue);
}
