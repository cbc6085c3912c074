// The figure pieces of the connected space's tabs.
#include "commun/bouton_icone.h"
#include "commun/elements_communs.h"
#include "commun/fabrique_accessible.h"
#include "espace_connecte/montants.h"
#include "commun/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Installs the layout on the parent, so it can be called only once per widget, which holds a
// single layout. With the spacing at zero, each gap in the pieces below is an explicit addSpacing.
QVBoxLayout *colonneSansMarge(QWidget *parent, QMargins marges = {})
{
    auto *colonne = new QVBoxLayout(parent);
    colonne->setContentsMargins(marges);
    colonne->setSpacing(0);
    return colonne;
}

// Upper-cased caption shared by section titles and the large figure's card.
Libelle *surtitre(const QString &nom, const QString &texte, QRgb couleur)
{
    // The capitals are in the string handed to the label, not an effect of the font.
    return libelleNomme(nom, texte.toUpper(), {.taille = 11.5, .poids = 700, .couleur = couleur, .espacement = 1.4});
}

// The track and the gold part of the bar toward the million, clipped to the track's rounded
// ends as a progress bar is.
class JaugeMillion : public QWidget
{
public:
    // The fraction must already lie between 0 and 1, as fractionAtteinte guarantees: neither the
    // painting nor the accessible value clamps it again.
    JaugeMillion(double fraction, QWidget *parent) : QWidget(parent), m_fraction(fraction)
    {
        installerAccessibilite<JaugeMillion, Accessibilite>();
        setObjectName(QStringLiteral("jaugeMillion"));
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Progression vers le million"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        const QRectF piste = rect();
        // With the fixed height of 10 this gives min(8, 5) = 5, so the ends are half circles. The
        // cap matters as soon as the height falls below 16.
        const qreal rayon = std::min(8.0, piste.height() / 2);
        QPainterPath contour;
        contour.addRoundedRect(piste, rayon, rayon);
        // Both fills are plain rectangles and only the clip rounds them. On a track 300 wide, a
        // fraction of 0.25 paints 75 pixels of gold with a straight right edge, and a tiny
        // fraction still follows the left curve.
        peintre.setClipPath(contour);
        peintre.fillRect(piste, QColor::fromRgba(Palette::marineClair));
        peintre.fillRect(QRectF(piste.topLeft(), QSizeF(piste.width() * m_fraction, piste.height())),
                         QColor::fromRgba(Palette::or_));
    }

private:
    // A progress bar for assistive technologies, whose value is the percentage drawn.
    class Accessibilite : public QAccessibleWidget, public QAccessibleValueInterface
    {
    public:
        explicit Accessibilite(JaugeMillion *jauge) : QAccessibleWidget(jauge, QAccessible::ProgressBar) {}

        // Without this override the value interface would not be found. The cast to the interface
        // must come before the conversion to void*, because this second base does not sit at the
        // same address as the object.
        void *interface_cast(QAccessible::InterfaceType type) override
        {
            return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface *>(this)
                                                       : QAccessibleWidget::interface_cast(type);
        }
        // The value as the bar's caption writes it.
        QString text(QAccessible::Text t) const override
        {
            // Same rounding and suffix as the caption in BarreDuMillion; change both together or
            // the spoken and the written value will differ.
            if (t == QAccessible::Value)
                return fixe(pourcentage(), 1) + QStringLiteral(" %");
            return QAccessibleWidget::text(t);
        }
        QVariant currentValue() const override { return pourcentage(); }
        // The bar only displays, so a request to set its value is ignored.
        void setCurrentValue(const QVariant &) override {}
        QVariant maximumValue() const override { return 100; }
        QVariant minimumValue() const override { return 0; }
        QVariant minimumStepSize() const override { return 1; }

    private:
        // Read from the widget at each query rather than stored. The cast holds because the
        // constructor accepts only a JaugeMillion.
        double pourcentage() const { return static_cast<JaugeMillion *>(widget())->m_fraction * 100; }
    };

    double m_fraction;
};

// Share of the maximum, kept between 0 and 1: 250000 of 1000000 gives 0.25, 1200000 gives 1 and a
// negative capital gives 0.
double fractionAtteinte(double capitaux, double capitalMax)
{
    // The negated test rejects NaN along with zero and negative maximums, so the division below
    // has a positive divisor.
    if (!(capitalMax > 0))
        return 0;
    const double fraction = capitaux / capitalMax;
    // Written so that NaN falls to zero.
    return fraction > 0 ? std::min(fraction, 1.0) : 0.0;
}

} // namespace

QFont policeChiffres(qreal taillePixels, int poids)
{
    QFont police = policeTexte(taillePixels, poids);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // "tnum" asks the font for digits of equal width, so figures do not shift as they change.
    // QFont::setFeature exists from Qt 6.7 on; an older Qt keeps the plain text font.
    police.setFeature("tnum", 1);
#endif
    return police;
}

Libelle *libelleNomme(const QString &nom, const QString &texte, const StyleTexte &style)
{
    auto *libelle = new Libelle(texte, style);
    libelle->setObjectName(nom);
    // The top margin grows with the text size and is rounded up: 12 gives 1 pixel, 12.5 gives 2
    // and 34 gives 3.
    libelle->setContentsMargins(0, qCeil(style.taille / 12), 0, 0);
    return libelle;
}

// Goes through libelleNomme, so figures get the same name handling and top margin as text and line
// up with it.
Libelle *libelleChiffre(const QString &nom, const QString &texte, const StyleTexte &style)
{
    // Libelle sets the text font; this swaps in the one whose digits keep one width.
    auto *libelle = libelleNomme(nom, texte, style);
    libelle->setFont(policeChiffres(style.taille, style.poids));
    return libelle;
}

QFrame *nouvelleCarte(QWidget *parent)
{
    auto *carte = new QFrame(parent);
    carte->setProperty("classe", "carte");
    return carte;
}

TitreSection::TitreSection(const QString &titre, QWidget *parent) : QWidget(parent)
{
    // The margins, 4 above and 10 below, belong to the title itself, so its callers add no gap
    // between it and the first row.
    colonneSansMarge(this, QMargins(0, 4, 0, 10))
        ->addWidget(surtitre(QStringLiteral("texteTitreSection"), titre, Palette::grisBleuAttenue));
}

GrandChiffre::GrandChiffre(const QString &intitule, double montant, const QString &devise, QWidget *parent)
    : QWidget(parent)
{
    auto *carte = nouvelleCarte(this);
    auto *colonne = colonneSansMarge(carte, QMargins(20, 20, 20, 20));
    colonne->addWidget(surtitre(QStringLiteral("intituleGrandChiffre"), intitule, Palette::grisBleuAttenue));
    colonne->addSpacing(8);
    // The parameter montant hides the function of the same name, hence the :: in front of the
    // call.
    colonne->addWidget(libelleChiffre(QStringLiteral("montantGrandChiffre"), ::montant(devise, montant),
                                      {.taille = 34, .poids = 800, .couleur = Palette::creme}));
    // The card is already a child of this widget; the outer layout makes it fill the widget and
    // passes its size hints up.
    colonneSansMarge(this)->addWidget(carte);
}

// The rate is a fraction, not a percentage: 0.05 is written as 5 with two decimals and a plus
// sign. Without a rate the third line is left out altogether.
Chiffre::Chiffre(const QString &intitule, double montant, const QString &devise, std::optional<double> taux,
                 QWidget *parent)
    : QWidget(parent)
{
    // The colour follows the rate, not the amount: a card without a rate stays neutral.
    const QRgb couleur = !taux ? Palette::blancCasse : *taux >= 0 ? vertGain : Palette::rouge;
    auto *carte = nouvelleCarte(this);
    auto *colonne = colonneSansMarge(carte, QMargins(14, 14, 14, 14));
    colonne->addWidget(libelleNomme(QStringLiteral("intituleChiffre"), intitule,
                                    {.taille = 12, .couleur = Palette::grisBleu}));
    colonne->addSpacing(6);
    colonne->addWidget(libelleChiffre(QStringLiteral("montantChiffre"), ::montant(devise, montant),
                                      {.taille = 17, .poids = 700, .couleur = couleur}));
    if (taux) {
        colonne->addSpacing(2);
        // Zero counts as a gain and gets the plus. For a negative rate nothing is put in front,
        // the sign being left to fixe.
        const QString texte = (*taux >= 0 ? QStringLiteral("+") : QString()) + fixe(*taux * 100, 2)
                              + QStringLiteral(" %");
        colonne->addWidget(libelleChiffre(QStringLiteral("tauxChiffre"), texte, {.taille = 12, .couleur = couleur}));
    }
    // Keeps the lines at the top when the card is made taller than its content, for instance
    // beside one that has a rate line.
    colonne->addStretch(1);
    colonneSansMarge(this)->addWidget(carte);
}

BarreDuMillion::BarreDuMillion(double capitaux, double capitalMax, const QString &devise, QWidget *parent)
    : QWidget(parent)
{
    // Computed once for both the percentage and the gauge, so they agree. The legend shows the raw
    // amounts instead: with 1200000 of 1000000 the bar is full at 100 % while the legend still
    // gives the larger capital.
    const double fraction = fractionAtteinte(capitaux, capitalMax);
    auto *carte = nouvelleCarte(this);
    auto *colonne = colonneSansMarge(carte, QMargins(16, 16, 16, 16));
    auto *entete = new QHBoxLayout;
    entete->setSpacing(8);
    entete->addWidget(surtitre(QStringLiteral("titreMillion"), QStringLiteral("Le chemin vers le million"),
                               Palette::or_), 1);
    entete->addWidget(libelleChiffre(QStringLiteral("pourcentageMillion"), fixe(fraction * 100, 1) + QStringLiteral(" %"),
                                     {.taille = 12.5, .couleur = Palette::grisBleu, .alignement = Qt::AlignRight}),
                      0, Qt::AlignVCenter);
    colonne->addLayout(entete);
    colonne->addSpacing(10);
    colonne->addWidget(new JaugeMillion(fraction, carte));
    colonne->addSpacing(8);
    colonne->addWidget(libelleNomme(QStringLiteral("legendeMillion"),
                                    ::montant(devise, capitaux) + QStringLiteral(" sur ") + ::montant(devise, capitalMax),
                                    {.taille = 12, .couleur = Palette::grisBleuAttenue}));
    colonneSansMarge(this)->addWidget(carte);
}

LigneSimple::LigneSimple(const QString &intitule, const QString &contenu, QWidget *parent) : QWidget(parent)
{
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 7, 0, 7);
    ligne->setSpacing(12);
    auto *gauche = libelleNomme(QStringLiteral("intituleLigne"), intitule, {.taille = 13.5, .couleur = Palette::grisBleu});
    QSizePolicy politique = gauche->sizePolicy(); // keeps the height-for-width of wrapped text
    politique.setHorizontalPolicy(QSizePolicy::Expanding);
    gauche->setSizePolicy(politique);
    // Only the caption stretches, which pushes the content against the right edge.
    ligne->addWidget(gauche, 1, Qt::AlignVCenter);
    ligne->addWidget(libelleNomme(QStringLiteral("contenuLigne"), contenu,
                                  {.taille = 13.5, .poids = 600, .alignement = Qt::AlignRight}),
                     0, Qt::AlignVCenter);
}

LigneDroit::LigneDroit(const QString &intitule, bool accorde, std::optional<QString> remarque, QWidget *parent)
    : QWidget(parent)
{
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 6, 0, 6);
    ligne->setSpacing(0);
    auto *icone = iconeTexte(accorde ? QStringLiteral("check_circle_outline") : QStringLiteral("remove_circle_outline"),
                             19, accorde ? vertGain : Palette::grisBleuAttenue, this);
    icone->setObjectName(QStringLiteral("iconeDroit"));
    // The icon alone tells whether the right is granted, so its name says it in words for a screen
    // reader.
    icone->setAccessibleName(accorde ? QStringLiteral("Accordé") : QStringLiteral("Non accordé"));
    // Aligned to the top so that the icon stays beside the caption when a remark or wrapped text
    // makes the row taller.
    ligne->addWidget(icone, 0, Qt::AlignTop);
    ligne->addSpacing(10);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(libelleNomme(QStringLiteral("intituleDroit"), intitule, {.taille = 14}));
    // Tests that a remark is present, not that it has text: an empty string would still add its
    // gap and label.
    if (remarque) {
        textes->addSpacing(2);
        textes->addWidget(libelleNomme(QStringLiteral("remarqueDroit"), *remarque,
                                       {.taille = 12, .couleur = Palette::grisBleuAttenue}));
    }
    ligne->addLayout(textes, 1);
}

// The retry button depends on the function given: the market tab passes none and shows only the
// explanation, while the session tab passes one that emits actualiser().
Vide::Vide(const QString &explication, std::function<void()> reessayer, QWidget *parent) : QWidget(parent)
{
    // Only as tall as its content, centred in whatever room the tab gives it.
    auto *colonne = new QWidget(this);
    auto *pile = colonneSansMarge(colonne);
    auto *icone = iconeTexte(QStringLiteral("cloud_off"), 42, Palette::grisBleuAttenue, colonne);
    icone->setObjectName(QStringLiteral("iconeVide"));
    pile->addWidget(icone, 0, Qt::AlignHCenter);
    pile->addSpacing(14);
    pile->addWidget(libelleNomme(QStringLiteral("explicationVide"), explication,
                                 {.taille = 14, .couleur = Palette::grisBleu, .hauteurLigne = 1.5,
                                  .alignement = Qt::AlignHCenter}));
    if (reessayer) {
        pile->addSpacing(18);
        auto *bouton = new BoutonIcone(iconePolice(QStringLiteral("refresh"), Palette::orClair),
                                       QStringLiteral("Réessayer"), colonne);
        bouton->setObjectName(QStringLiteral("boutonReessayerVide"));
        bouton->setProperty("variante", "contour");
        bouton->setIconSize(QSize(18, 18));
        // The function moves into the lambda, so the parameter must not be used after this line.
        // With this as context object, the connection ends with the widget.
        connect(bouton, &QPushButton::clicked, this, [reessayer = std::move(reessayer)] { reessayer(); });
        pile->addWidget(bouton);
    }
    (new DispositionCentree(this, QWIDGETSIZE_MAX, QMargins(28, 28, 28, 28)))->addWidget(colonne);
}
