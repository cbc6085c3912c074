#include "espace_connecte/dialogue_deconnexion.h"

#include "commun/elements_communs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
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
    explicit FinDuDialogue(QDialog *dialogue) : m_dialogue(dialogue) {}

    bool await_ready() const noexcept { return !m_dialogue; }

    void await_suspend(std::coroutine_handle<> suite)
    {
        auto reprendre = [etat = m_etat, suite] {
            if (std::exchange(etat->repris, true))
                return;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [suite] { suite.resume(); },
                                      Qt::QueuedConnection);
        };
        QObject::connect(m_dialogue, &QDialog::finished, m_dialogue, [etat = m_etat, reprendre](int resultat) {
            etat->accepte = resultat == QDialog::Accepted;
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
    QPointer<QDialog> m_dialogue;
    std::shared_ptr<Etat> m_etat = std::make_shared<Etat>();
};

constexpr int largeurPreferee = 400;

} // namespace

DialogueDeconnexion::DialogueDeconnexion(QWidget *parent) : QDialog(parent)
{
    rendreLeClavierALaFenetre(this);
    setObjectName(QStringLiteral("dialogueDeconnexion"));
    setWindowTitle(QStringLiteral("Se déconnecter ?"));
    setModal(true);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 20);
    colonne->setSpacing(0);
    auto *titre = new Libelle(QStringLiteral("Se déconnecter ?"), {.taille = 22, .poids = 600, .couleur = Palette::creme});
    titre->setObjectName(QStringLiteral("titreDialogue"));
    colonne->addWidget(titre);
    colonne->addSpacing(16);
    auto *texte = new Libelle(QStringLiteral("La session sera fermée sur le serveur, et cet appareil oubliera le code "
                                             "de votre espace. Vous devrez le ressaisir."),
                              {.taille = 14, .couleur = Palette::grisBleu, .hauteurLigne = 1.45});
    texte->setObjectName(QStringLiteral("texteDialogue"));
    colonne->addWidget(texte);
    colonne->addSpacing(24);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    auto *confirmer = new QPushButton(QStringLiteral("Se déconnecter"), this);
    confirmer->setObjectName(QStringLiteral("boutonSeDeconnecter"));
    for (QPushButton *bouton : {annuler, confirmer}) {
        bouton->setProperty("variante", "texte");
        bouton->setAutoDefault(false);
        actions->addWidget(bouton);
    }
    // Enter must not log out by accident: no default button, and the focus starts on "Annuler".
    annuler->setFocus();
    colonne->addLayout(actions);
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmer, &QPushButton::clicked, this, &QDialog::accept);

    // A top-level window takes its layout's minimum height, which knows nothing of wrapped
    // text: size it for its width, between the usual 280 and 560 pixels of a dialog.
    const int largeurParent = parent ? parent->window()->width() - 48 : largeurPreferee;
    const int largeur = qBound(280, qMin(largeurParent, largeurPreferee), 560);
    setFixedSize(largeur, colonne->totalHeightForWidth(largeur));
}

QCoro::Task<bool> confirmerDeconnexion(QWidget *parent)
{
    QPointer<DialogueDeconnexion> dialogue = new DialogueDeconnexion(parent);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
    co_return co_await FinDuDialogue(dialogue);
}
