#include "commun/cadre_ouverture.h"

#include "commun/bouton_icone.h"
#include "commun/defilement_stable.h"
#include "commun/elements_communs.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QHash>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QScrollArea>
#include <QVBoxLayout>

// Resources of a static library are registered only when something asks for them.
static void initialiserRessourcesAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace {

// The emblem's image and its copies scaled per side in device pixels, kept for the life of the program
// and made on whichever thread asks first (preparerEmbleme, on the program's start-up thread).
struct ImagesEmbleme
{
    QMutex verrou;
    QImage source;
    QHash<int, QImage> parCote;
};

ImagesEmbleme &imagesEmbleme()
{
    static ImagesEmbleme images;
    return images;
}

// Scaled down once per side with a proper filter: drawing the 288-pixel image straight into 72
// pixels would skip samples and blur its thin outline unevenly. Under the lock.
const QImage &imageDeCote(ImagesEmbleme &images, int cote, qreal ratio)
{
    auto image = images.parCote.find(cote);
    if (image == images.parCote.end()) {
        if (images.source.isNull()) {
            initialiserRessourcesAssets();
            images.source = QImage(QStringLiteral(":/assets/embleme-velmarin.png"));
        }
        image = images.parCote.insert(cote, images.source.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        image->setDevicePixelRatio(ratio);
    }
    return *image;
}

// The frame's measures, and the tighter ones of a short window.
struct Mesures
{
    int diametreEmbleme;
    int sousDisque;  // emblem to wordmark
    int sousSlogan;  // slogan to the simulator notice
    int margeHaute;  // and bottom
    int sousMarque;  // brand mark to title
    int sousTitres;  // title or subtitle to the content
};
constexpr Mesures mesuresNormales{84, 12, 10, 26, 26, 22};
constexpr Mesures mesuresCompactes{56, 6, 6, 12, 14, 14};

// Between the disc's edge and the emblem: its border and a margin.
constexpr int retraitEmbleme = 6;

// The emblem's side in device pixels inside a disc of that diameter.
int coteEmbleme(int diametre, qreal ratio)
{
    return qRound((diametre - 2 * retraitEmbleme) * ratio);
}

} // namespace

void preparerEmbleme(qreal ratio)
{
    ImagesEmbleme &images = imagesEmbleme();
    const QMutexLocker verrou(&images.verrou);
    for (const Mesures &mesures : {mesuresNormales, mesuresCompactes})
        imageDeCote(images, coteEmbleme(mesures.diametreEmbleme, ratio), ratio);
}

// The emblem in its disc, painted rather than composed of styled widgets so the disc, its
// border and the image scale together on any device ratio.
class Marque::DisqueEmbleme : public QWidget
{
public:
    static constexpr int retrait = retraitEmbleme;

    explicit DisqueEmbleme(QWidget *parent) : QWidget(parent)
    {
        donnerRoleAccessible<DisqueEmbleme, QAccessible::Graphic>();
        setObjectName(QStringLiteral("disqueEmbleme"));
        setAccessibleName(QStringLiteral("Emblème Velmarin"));
        definirDiametre(mesuresNormales.diametreEmbleme);
    }

    void definirDiametre(int diametre)
    {
        m_diametre = diametre;
        setFixedSize(diametre, diametre);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int diametre = m_diametre;
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        QLinearGradient degrade(0, 0, diametre, diametre);
        degrade.setColorAt(0, QColor::fromRgba(Palette::marine));
        degrade.setColorAt(1, QColor::fromRgba(Palette::marineClair));
        peintre.setBrush(degrade);
        // The 2-pixel border lies inside the disc.
        peintre.setPen(QPen(QColor::fromRgba(Palette::or_), 2.0));
        peintre.drawEllipse(QRectF(1, 1, diametre - 2, diametre - 2));
        peintre.drawImage(QPointF(retrait, retrait), imageALEchelle(diametre, devicePixelRatioF()));
    }

private:
    // Shared by every brand mark, as each screen brings its own.
    static QImage imageALEchelle(int diametre, qreal ratio)
    {
        ImagesEmbleme &images = imagesEmbleme();
        const QMutexLocker verrou(&images.verrou);
        return imageDeCote(images, coteEmbleme(diametre, ratio), ratio);
    }

    int m_diametre = 0;
};

namespace {

QWidget *avisSimulateur(QWidget *parent)
{
    auto *pastille = new Boite(avecAlpha(Palette::ambre, 0.14), avecAlpha(Palette::ambre, 0.45), 20, parent);
    pastille->setObjectName(QStringLiteral("avisSimulateur"));
    auto *disposition = new QVBoxLayout(pastille);
    disposition->setContentsMargins(12, 6, 12, 6);
    disposition->addWidget(new Libelle(
        QStringLiteral("Simulateur. Aucun argent réel, aucun pari, aucune carte réelle."),
        {.taille = 11.5, .couleur = Palette::ambre, .alignement = Qt::AlignHCenter}));
    return pastille;
}

QPushButton *boutonRetour(std::function<void()> retour, QWidget *parent)
{
    auto *bouton = new BoutonIcone(iconePolice(QStringLiteral("arrow_back"), Palette::or_),
                                   QStringLiteral("Retour"), parent);
    bouton->setObjectName(QStringLiteral("boutonRetour"));
    bouton->setProperty("variante", "texte");
    bouton->setIconSize(QSize(18, 18));
    bouton->setAccessibleDescription(QStringLiteral("Raccourcis clavier : Échap ou Alt+Flèche gauche"));
    QObject::connect(bouton, &QPushButton::clicked, bouton, [retour = std::move(retour)] { retour(); });
    // A desktop's keys for going back, active exactly while the button is shown and enabled.
    auto *raccourci = new QShortcut(bouton);
    raccourci->setKeys({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)});
    raccourci->setContext(Qt::WindowShortcut);
    QObject::connect(raccourci, &QShortcut::activated, bouton, &QPushButton::click);
    return bouton;
}

} // namespace

Marque::Marque(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("marque"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_disque = new DisqueEmbleme(this);
    colonne->addWidget(m_disque, 0, Qt::AlignHCenter);
    m_sousDisque = new QSpacerItem(0, mesuresNormales.sousDisque, QSizePolicy::Minimum, QSizePolicy::Fixed);
    colonne->addItem(m_sousDisque);
    auto *mot = new Libelle(QStringLiteral("VELMARIN"), {.taille = 27, .poids = 800, .couleur = Palette::creme,
                                                         .espacement = 3, .alignement = Qt::AlignHCenter});
    mot->setObjectName(QStringLiteral("motMarque"));
    colonne->addWidget(mot);
    colonne->addSpacing(4);
    auto *slogan = new Libelle(QStringLiteral("L’école d’abord, le million ensuite"),
                               {.taille = 13.5, .couleur = Palette::grisBleu, .alignement = Qt::AlignHCenter});
    slogan->setObjectName(QStringLiteral("sloganMarque"));
    colonne->addWidget(slogan);
    m_sousSlogan = new QSpacerItem(0, mesuresNormales.sousSlogan, QSizePolicy::Minimum, QSizePolicy::Fixed);
    colonne->addItem(m_sousSlogan);
    colonne->addWidget(avisSimulateur(this), 0, Qt::AlignHCenter);
}

void Marque::definirCompacte(bool compacte)
{
    const Mesures &m = compacte ? mesuresCompactes : mesuresNormales;
    m_disque->definirDiametre(m.diametreEmbleme);
    m_sousDisque->changeSize(0, m.sousDisque, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_sousSlogan->changeSize(0, m.sousSlogan, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout()->invalidate();
}

Coquille::Coquille(QWidget *contenu, const QString &titre, std::optional<QString> sousTitre,
                   std::function<void()> retour, QWidget *parent)
    : QWidget(parent)
{
    m_colonne = new QWidget;
    m_colonne->setObjectName(QStringLiteral("colonneCoquille"));
    auto *pile = new QVBoxLayout(m_colonne);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(0);
    if (retour)
        pile->addWidget(boutonRetour(std::move(retour), m_colonne), 0, Qt::AlignLeft);
    m_marque = new Marque(m_colonne);
    pile->addWidget(m_marque);
    m_sousMarque = new QSpacerItem(0, mesuresNormales.sousMarque, QSizePolicy::Minimum, QSizePolicy::Fixed);
    pile->addItem(m_sousMarque);
    auto *libelleTitre = new Libelle(titre, {.taille = 25, .poids = 700, .couleur = Palette::creme,
                                             .alignement = Qt::AlignHCenter});
    libelleTitre->setObjectName(QStringLiteral("titreCoquille"));
    pile->addWidget(libelleTitre);
    if (sousTitre) {
        pile->addSpacing(8);
        auto *libelleSousTitre = new Libelle(*sousTitre, {.taille = 15, .couleur = Palette::grisBleu,
                                                          .hauteurLigne = 1.45, .alignement = Qt::AlignHCenter});
        libelleSousTitre->setObjectName(QStringLiteral("sousTitreCoquille"));
        pile->addWidget(libelleSousTitre);
    }
    m_sousTitres = new QSpacerItem(0, mesuresNormales.sousTitres, QSizePolicy::Minimum, QSizePolicy::Fixed);
    pile->addItem(m_sousTitres);
    if (contenu)
        pile->addWidget(contenu);

    // The page is centred both ways while it fits and scrolls as a whole (brand mark included)
    // once it does not.
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    const int marge = mesuresNormales.margeHaute;
    m_page = new DispositionCentree(page, largeurMaximale, QMargins(22, marge, 22, marge));
    m_page->addWidget(m_colonne);

    auto *defilement = new QScrollArea(this);
    defilement->setObjectName(QStringLiteral("defilementCoquille"));
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setWidget(page);
    // A bar that floats over the right margin: the column stays put when it comes or goes.
    defilementStable(defilement);
    defilement->viewport()->setAutoFillBackground(false);
    // Tab goes to the screen's controls and the page follows them: the scroll area is no stop.
    defilement->setFocusPolicy(Qt::NoFocus);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(defilement);
}

void Coquille::resizeEvent(QResizeEvent *evenement)
{
    QWidget::resizeEvent(evenement);
    // Decided by the window's height alone, never by the content's: the choice cannot swing back
    // and forth as the page it changes is laid out again.
    definirCompacte(height() < hauteurCourte);
}

void Coquille::definirCompacte(bool compacte)
{
    if (compacte == m_compacte)
        return;
    m_compacte = compacte;
    const Mesures &m = compacte ? mesuresCompactes : mesuresNormales;
    m_marque->definirCompacte(compacte);
    m_sousMarque->changeSize(0, m.sousMarque, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_sousTitres->changeSize(0, m.sousTitres, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_colonne->layout()->invalidate();
    m_page->setContentsMargins(22, m.margeHaute, 22, m.margeHaute);
}

BandeauErreur::BandeauErreur(std::optional<QString> erreur, std::optional<QString> message,
                             std::function<void()> reessayer, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bandeauErreur"));
    // A notification named with its text: what a screen reader says when the banner appears.
    donnerRoleAccessible<BandeauErreur, QAccessible::Notification>();
    if (!erreur && !message) {
        // Takes no room at all, the space below it included.
        setFixedHeight(0);
        hide();
        return;
    }
    const bool enErreur = erreur.has_value();
    const QRgb ton = enErreur ? Palette::rouge : Palette::cyan;
    const QString texte = enErreur ? *erreur : *message;
    setAccessibleName(texte);

    auto *boite = new Boite(avecAlpha(ton, 0.13), avecAlpha(ton, 0.5), 12, this);
    boite->setObjectName(QStringLiteral("boiteBandeau"));
    auto *ligne = new QHBoxLayout(boite);
    ligne->setContentsMargins(13, 13, 13, 13);
    ligne->setSpacing(0);
    auto *icone = iconeTexte(enErreur ? QStringLiteral("error_outline") : QStringLiteral("lightbulb_outline"), 20, ton);
    icone->setObjectName(QStringLiteral("iconeBandeau"));
    icone->setAccessibleName(enErreur ? QStringLiteral("Erreur") : QStringLiteral("Information"));
    ligne->addWidget(icone, 0, Qt::AlignTop);
    ligne->addSpacing(10);
    auto *libelle = new Libelle(texte, {.taille = 14, .couleur = ton, .hauteurLigne = 1.4});
    libelle->setObjectName(QStringLiteral("texteBandeau"));
    QSizePolicy politique = libelle->sizePolicy(); // keeps the height-for-width of wrapped text
    politique.setHorizontalPolicy(QSizePolicy::Expanding);
    libelle->setSizePolicy(politique);
    ligne->addWidget(libelle, 1, Qt::AlignTop);
    if (enErreur && reessayer) {
        ligne->addSpacing(6);
        auto *bouton = new QPushButton(QStringLiteral("Réessayer"), boite);
        bouton->setObjectName(QStringLiteral("boutonReessayer"));
        bouton->setProperty("variante", "texte");
        bouton->setProperty("ton", "erreur");
        connect(bouton, &QPushButton::clicked, this, [reessayer = std::move(reessayer)] { reessayer(); });
        ligne->addWidget(bouton, 0, Qt::AlignTop);
    }

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 16);
    disposition->addWidget(boite);
}

void BandeauErreur::showEvent(QShowEvent *evenement)
{
    QWidget::showEvent(evenement);
    // A banner appears when something went wrong: let assistive technology announce it.
    QAccessibleEvent alerte(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alerte);
}
