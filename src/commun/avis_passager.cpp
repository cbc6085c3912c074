#include "commun/avis_passager.h"

#include "commun/elements_communs.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

constexpr int margeFenetre = 16;
constexpr int largeurMaximale = 560;

} // namespace

AvisPassager *AvisPassager::montrer(QWidget *ou, const QString &texte, std::chrono::milliseconds duree)
{
    QWidget *fenetre = ou->window();
    // One notice at a time: a new one replaces the one still shown.
    for (AvisPassager *ancien : fenetre->findChildren<AvisPassager *>(Qt::FindDirectChildrenOnly)) {
        // deleteLater acts only once control is back in the event loop, so without hide the old
        // notice would stay painted under the new one until then.
        ancien->hide();
        ancien->deleteLater();
    }
    auto *avis = new AvisPassager(fenetre, texte, duree);
    avis->show();
    QAccessibleEvent annonce(avis->m_texte, QAccessible::Alert);
    QAccessible::updateAccessibility(&annonce);
    return avis;
}

AvisPassager::AvisPassager(QWidget *fenetre, const QString &texte, std::chrono::milliseconds duree)
    // A Libelle, so that a long word from the site wraps inside the notice instead of running past it.
    : QFrame(fenetre), m_texte(new Libelle(texte, {.taille = 14, .couleur = Palette::blancCasse}, this))
{
    setObjectName(QStringLiteral("avisPassager"));
    // Announced by a screen reader as it appears, whatever has the focus.
    donnerRoleAccessible<AvisPassager, QAccessible::Notification>();
    setAccessibleName(texte);
    setProperty("classe", "avis");
    m_texte->setObjectName(QStringLiteral("texteAvis"));

    auto *disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(16, 14, 16, 14);
    disposition->addWidget(m_texte);

    fenetre->installEventFilter(this);
    auto *minuterie = new QTimer(this);
    minuterie->setSingleShot(true);
    connect(minuterie, &QTimer::timeout, this, [this] {
        hide();
        deleteLater();
    });
    minuterie->start(duree);
    placer();
}

QString AvisPassager::texte() const
{
    return m_texte->text();
}

bool AvisPassager::eventFilter(QObject *objet, QEvent *evenement)
{
    if (objet == parentWidget()) {
        // ChildAdded arrives before the new child is fully set up, so the raise waits for the next
        // turn of the event loop; with this as context it is dropped if the notice is deleted
        // first.
        if (evenement->type() == QEvent::Resize)
            placer();
        // A screen added to the window after the notice would be stacked over it.
        else if (evenement->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { raise(); });
    }
    return QFrame::eventFilter(objet, evenement);
}

void AvisPassager::placer()
{
    const QWidget *fenetre = parentWidget();
    // A window 400 wide gives min(368, 560) = 368 and x = 16; one 1000 wide gives 560 and x = 220.
    const int largeur = qMin(fenetre->width() - 2 * margeFenetre, largeurMaximale);
    const int hauteur = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(largeur)
                                                      : sizeHint().height();
    setGeometry((fenetre->width() - largeur) / 2, fenetre->height() - margeFenetre - hauteur, largeur, hauteur);
    raise();
}
