/*
 * Lists the members of the opened space as tiles and passes the chosen one to Ouverture.
 * rafraichir is the centre: it reads the current state, sets the title and banner, rebuilds the
 * tiles if the members changed, then sets their enabled state and the tab order. A click goes
 * through choisir to Ouverture, and the screen keeps no choice of its own. The content must exist
 * before the first rafraichir, which the constructor ensures.
 */
#include "ecrans_ouverture/ecran_choix_membre.h"

#include "commun/cadre_ouverture.h"
#include "commun/elements_communs.h"
#include "commun/onde_encre.h"
#include "ecrans_ouverture/pieces_ecrans.h"
#include "noyau/ouverture.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr qreal rayonTuile = 14;
constexpr int espaceSousTuile = 10;
// Used both in the tile's spoken name and on the padlock, so the two say the same.
const QString sansCode = QStringLiteral("Ce membre n’a pas encore de code");

QString qualiteDe(const Membre &membre)
{
    // Parental authority hides the role: an administrator with a role still shows only the former.
    if (membre.admin)
        return QStringLiteral("Autorité parentale");
    return membre.role.value_or(QStringLiteral("Membre"));
}


// One member's tile: a rounded navy surface that ripples when pressed and lightens, over
// 200 ms, under the pointer. Its texts are children; presses on them reach the tile.
class TuileMembre : public BoutonAOnde
{
public:
    TuileMembre(const Membre &membre, QWidget *parent) : BoutonAOnde(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A button's children would otherwise inherit its Button role and draw in ButtonText,
        // losing the colours each text and icon sets for WindowText.
        setBackgroundRole(QPalette::Window);
        setForegroundRole(QPalette::WindowText);
        // The tile is announced as one sentence made of its separate texts, such as "Lou, Membre.
        // Ce membre n’a pas encore de code".
        QString annonce = membre.prenom + QStringLiteral(", ") + qualiteDe(membre);
        if (!membre.aUnCode)
            annonce += QStringLiteral(". ") + sansCode;
        setAccessibleName(annonce);
        construire(membre);

        m_survol.setDuration(200);
        // The animation only stores a level and asks for a repaint; paintEvent turns the level
        // into a colour.
        connect(&m_survol, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_niveauSurvol = v.toReal();
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Painted from the bottom up: the navy surface, the hover veil, then the ripple. All three
        // use the same rounded shape, so nothing spills over the corners.
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        QPainterPath forme;
        forme.addRoundedRect(QRectF(rect()), rayonTuile, rayonTuile);
        peintre.fillPath(forme, QColor::fromRgba(Palette::marine));
        // At full hover the veil has an opacity of 0.05; halfway through the fade, 0.5 gives
        // 0.025.
        if (m_niveauSurvol > 0)
            peintre.fillPath(forme, avecAlpha(Palette::blancCasse, 0.05 * m_niveauSurvol));
        onde().peindre(peintre, forme, Palette::blancCasse);
        // No focus outline of its own: the window's focus ring goes round the tile.
    }

    bool event(QEvent *evenement) override
    {
        if (evenement->type() == QEvent::HoverEnter)
            survoler(1);
        else if (evenement->type() == QEvent::HoverLeave)
            survoler(0);
        // The base class still receives the hover events, since the tile only adds its fade to
        // them.
        return BoutonAOnde::event(evenement);
    }

    void changeEvent(QEvent *evenement) override
    {
        BoutonAOnde::changeEvent(evenement);
        // While the state loads the tile looks the same but no longer invites a press.
        if (evenement->type() == QEvent::EnabledChange)
            setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

private:
    void construire(const Membre &membre)
    {
        auto *ligne = new QHBoxLayout(this);
        ligne->setContentsMargins(16, 14, 16, 14);
        ligne->setSpacing(0);
        auto *disque = new DisqueInitiale(initialeDe(membre.prenom), 44, 20, this);
        disque->setObjectName(QStringLiteral("initialeMembre"));
        ligne->addWidget(disque, 0, Qt::AlignVCenter);
        ligne->addSpacing(14);

        auto *textes = new QVBoxLayout;
        textes->setSpacing(0);
        auto *prenom = new Libelle(membre.prenom, {.taille = 17, .poids = 600}, this);
        prenom->setObjectName(QStringLiteral("prenomMembre"));
        textes->addWidget(prenom);
        textes->addSpacing(2);
        auto *qualite = new Libelle(qualiteDe(membre), {.taille = 12.5, .couleur = Palette::grisBleu}, this);
        qualite->setObjectName(QStringLiteral("qualiteMembre"));
        textes->addWidget(qualite);
        // The stretch of 1 gives the texts all the spare width, which keeps the padlock and the
        // chevron at the right edge.
        ligne->addLayout(textes, 1);
        ligne->setAlignment(textes, Qt::AlignVCenter);

        if (!membre.aUnCode) {
            ligne->addSpacing(8);
            auto *cadenas = iconeTexte(QStringLiteral("lock_open"), 20, Palette::ambre, this);
            cadenas->setObjectName(QStringLiteral("cadenasMembre"));
            cadenas->setToolTip(sansCode);
            cadenas->setAccessibleName(sansCode);
            ligne->addWidget(cadenas, 0, Qt::AlignVCenter);
        }
        ligne->addSpacing(8);
        auto *chevron = iconeTexte(QStringLiteral("chevron_right"), 24, Palette::or_, this);
        chevron->setObjectName(QStringLiteral("chevronMembre"));
        chevron->setAccessibleName(QStringLiteral("Choisir ce membre")); // not the glyph's ligature name
        ligne->addWidget(chevron, 0, Qt::AlignVCenter);
    }

    void survoler(qreal cible)
    {
        // Starting an animation that is already running does nothing, so it is stopped first. The
        // new run begins at the current level: a pointer that leaves at 0.4 fades from 0.4 to 0
        // without a jump, again over the full duration.
        m_survol.stop();
        m_survol.setStartValue(m_niveauSurvol);
        m_survol.setEndValue(cible);
        m_survol.start();
    }

    QVariantAnimation m_survol;
    // From 0, pointer away, to 1, fully lightened.
    qreal m_niveauSurvol = 0;
};

} // namespace

EcranChoixMembre::EcranChoixMembre(Ouverture &ouverture, QWidget *parent)
    : EcranOuverture(parent), m_ouverture(ouverture)
{
    setObjectName(QStringLiteral("ecranChoixMembre"));
    // construireContenu runs as an argument here and creates the banner and the tile layout, which
    // rafraichir uses just below.
    m_cadre = std::make_unique<CoquilleRemplacable>(this, construireContenu(), [this] { m_ouverture.revenir(); });
    rafraichir();
}

// Defined here because the header only declares the classes held by the unique pointers, and
// deleting them needs their full definitions.
EcranChoixMembre::~EcranChoixMembre() = default;

QWidget *EcranChoixMembre::construireContenu()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuChoixMembre"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_bandeau = std::make_unique<EmplacementBandeau>(colonne, 0);
    // Starts empty; poserTuiles fills and empties it without touching the rest of the column.
    m_dispositionTuiles = new QVBoxLayout;
    m_dispositionTuiles->setSpacing(0);
    colonne->addLayout(m_dispositionTuiles);
    return contenu;
}

void EcranChoixMembre::rafraichir()
{
    const EtatOuverture &etat = m_ouverture.etat();
    std::optional<QString> sousTitre;
    if (etat.espace)
        sousTitre = QStringLiteral("Espace « ") + etat.espace->libelle + QStringLiteral(" »");
    m_cadre->poser(QStringLiteral("Qui se connecte ?"), sousTitre);
    m_bandeau->poser(etat.erreur, etat.message, {});
    // Members are compared by value, so a change of loading state or error alone keeps the
    // existing tiles, and with them the focus and any running ripple.
    if (etat.membres != m_membresAffiches)
        poserTuiles(etat.membres);
    // Tiles ignore taps while something loads; the back button never does.
    for (QAbstractButton *tuile : std::as_const(m_tuiles))
        tuile->setEnabled(!etat.chargement);

    // Chained again on each refresh, as the tiles may be new objects. The back button comes first
    // in the order, although focusInitial prefers a tile.
    QList<QWidget *> ordre{m_cadre->boutonRetour()};
    for (QAbstractButton *tuile : std::as_const(m_tuiles))
        ordre.append(tuile);
    chainerTabulation(ordre);
}

QWidget *EcranChoixMembre::focusInitial() const
{
    // While the state loads every tile is disabled, and a space may have no members; in both cases
    // the base class chooses.
    for (QAbstractButton *tuile : m_tuiles) {
        if (tuile->isEnabled())
            return tuile;
    }
    return EcranOuverture::focusInitial();
}

void EcranChoixMembre::poserTuiles(const QList<Membre> &membres)
{
    // Spacings and tiles alike go; a tile is never deleted from inside its own click since the
    // list only changes with a notification.
    while (QLayoutItem *element = m_dispositionTuiles->takeAt(0)) {
        // takeAt only detaches the item, and deleting the item does not delete its widget, so both
        // are deleted. For a spacing, widget() is null and the first delete does nothing.
        delete element->widget();
        delete element;
    }
    // The pointers in this list were left dangling by the loop above.
    m_tuiles.clear();
    m_membresAffiches = membres;
    for (qsizetype i = 0; i < membres.size(); ++i) {
        auto *tuile = new TuileMembre(membres.at(i), m_dispositionTuiles->parentWidget());
        tuile->setObjectName(QStringLiteral("tuileMembre%1").arg(i));
        // The lambda holds its own copy of the member, so it does not depend on the state's list
        // staying unchanged.
        connect(tuile, &QAbstractButton::clicked, this, [this, membre = membres.at(i)] { choisir(membre); });
        m_dispositionTuiles->addWidget(tuile);
        // The gap follows every tile, the last one included, so three tiles make six layout items.
        m_dispositionTuiles->addSpacing(espaceSousTuile);
        m_tuiles.append(tuile);
    }
}

void EcranChoixMembre::choisir(const Membre &membre)
{
    // Checks the live state, as the tiles' enabled state dates from the last refresh.
    if (m_ouverture.etat().chargement)
        return;
    // The step changes at once: the root replaces this screen, so nothing here is touched after.
    lancerSansAttendre(m_ouverture.choisirMembre(membre));
}
