/*
 * Draws a fictitious bank card in a 1011 x 638 grid and shows it in a widget.
 * PeintreCarte::peindre scales the painter, clips it to the card's outline and runs five steps
 * from the background up, each laid over the last; their text goes through dessinerTexte. The
 * widget paints the card once into a pixmap at device resolution and copies that pixmap at each
 * paint event until the size, the pixel ratio or the shown part of the card changes. The guilloche
 * path is the one piece shared between cards.
 */
#include "carte/carte_bancaire.h"

#include "carte/forme_ecu.h"
#include "commun/ombre_boite.h"
#include "commun/theme.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextLayout>
#include <QtMath>

#include <cmath>

namespace {

constexpr QRgb blanc = 0xFFFFFFFF;
// Besides painting, its full alpha bits make the parsed digits opaque in lireCouleur.
constexpr QRgb noir = 0xFF000000;

// Colours of the card that the palette does not name.
constexpr QRgb bleuMilieu = 0xFF122A55;
constexpr QRgb grisGamme = 0xFFBAC8E0;
constexpr QRgb grisEtiquette = 0xFF93A5C2;
constexpr QRgb grisIdentifiant = 0xFF8FA3C0;
constexpr QRgb jauneAvertissement = 0xFFFFD700;
constexpr QRgb orPale = 0xFFFFF3C4;
constexpr QRgb orBrun = 0xFF8A6D18;
constexpr QRgb faceClaire = 0xFFF7FAFF;

// Runs of construireGuillochis so far, reported by constructionsDuGuillochis.
int constructions = 0;

// The cap is given explicitly because QPen defaults to a square one, which would run half a pen
// width past each end of a line.
QPen trait(const QColor &couleur, qreal largeur, Qt::PenCapStyle bout = Qt::FlatCap)
{
    QPen pen(couleur, largeur);
    pen.setCapStyle(bout);
    return pen;
}

QPainterPath rectangleArrondi(const QRectF &rect, qreal rayon)
{
    QPainterPath forme;
    forme.addRoundedRect(rect, rayon, rayon);
    return forme;
}

// ---- One-line text -------------------------------------------------------------------------

struct OptionsTexte
{
    // When set, x is the right edge of the text instead of its left edge.
    bool ancreDroite = false;
    // Extra space between letters in design units, magnified together with the font size.
    qreal espacement = 0;
    int poids = 700;
    QString famille = QStringLiteral("Segoe UI");
};

// QFont only takes whole pixel sizes: a fractional size is laid out magnified and drawn
// scaled back, so that 6.5 units stays 6.5 units at every card width.
qreal loupePour(qreal taille)
{
    // A size of 6.5 gives a loupe of 8 and so a font of exactly 52 pixels; a size of 40 stays at
    // 1.
    return taille == std::floor(taille) ? 1.0 : 8.0;
}

QFont policeALaLoupe(qreal taille, const OptionsTexte &options, qreal loupe)
{
    QFont police(options.famille);
    police.setPixelSize(qRound(taille * loupe));
    police.setWeight(QFont::Weight(options.poids));
    police.setLetterSpacing(QFont::AbsoluteSpacing, options.espacement * loupe);
    // Unhinted glyphs keep their proportions at every scale; together with the design metrics
    // asked of the layout, this keeps widths and line breaks independent of the card's size on
    // screen.
    police.setHintingPreference(QFont::PreferNoHinting);
    return police;
}

// One line of text: y is the bottom of a line box exactly one font size tall, and a text too
// wide for largeurMax is broken as if wrapped, only its first line being drawn.
void dessinerTexte(QPainter &canvas, const QString &contenu, const QColor &couleur, qreal x, qreal y,
                   qreal largeurMax, qreal taille, const OptionsTexte &options = {})
{
    // Callers may pass a missing field as an empty string: nothing is drawn and no layout is
    // built.
    if (contenu.isEmpty())
        return;
    const qreal loupe = loupePour(taille);
    const QFont police = policeALaLoupe(taille, options, loupe);
    QString ligneSeule = contenu;
    // QTextLayout does not break a line at '\n' but does at a line separator, so a text with a
    // newline stops there and shows its first line only.
    ligneSeule.replace(u'\n', QChar::LineSeparator);
    QTextLayout miseEnPage(ligneSeule, police);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    miseEnPage.setTextOption(option);
    miseEnPage.beginLayout();
    QTextLine ligne = miseEnPage.createLine();
    if (!ligne.isValid()) {
        miseEnPage.endLayout();
        return;
    }
    // The layout works in magnified units, so the limit is multiplied by the loupe here and the
    // measured width divided by it below.
    ligne.setLineWidth(largeurMax * loupe);
    ligne.setPosition(QPointF(0, 0));
    miseEnPage.endLayout();

    // Characters left after the first line mean that the text was broken. It then counts as
    // filling largeurMax; otherwise its natural width is used. This matters for right-anchored
    // text: a 100-unit text at x = 955 starts at 855, a broken one limited to 300 starts at 655.
    const bool coupee = ligne.textStart() + ligne.textLength() < ligneSeule.size();
    const qreal largeur = coupee ? largeurMax : qMin(largeurMax, ligne.naturalTextWidth() / loupe);
    const qreal gauche = options.ancreDroite ? x - largeur : x;
    // The line box is one font size tall, split between ascent and descent in the font's ratio.
    const QFontMetricsF mesures(police);
    // Distance from the top of the box to the baseline. With an ascent of 80 and a descent of 20,
    // a text of size 40 has its baseline 32 units below the top, whatever line height the font
    // itself asks for.
    const qreal montee = mesures.ascent() / (mesures.ascent() + mesures.descent()) * taille * loupe;

    canvas.save();
    canvas.translate(gauche, y - taille);
    canvas.scale(1 / loupe, 1 / loupe);
    canvas.setPen(couleur);
    // QTextLine puts its baseline at its own ascent below the given point; subtracting that ascent
    // brings it to montee.
    ligne.draw(&canvas, QPointF(0, montee - ligne.ascent()));
    canvas.restore();
}

struct OptionsRelief
{
    bool monospace = true;
    bool or_ = false;
};

// Embossed text is the same line drawn twice, a half-transparent black copy slightly right and
// down, then the face over it. Both passes share style and width limit, so they break at the same
// character.
void texteRelief(QPainter &canvas, const QString &contenu, qreal x, qreal y, qreal espacement,
                 qreal largeurMax, qreal taille, const OptionsRelief &options = {})
{
    const OptionsTexte style{
        .espacement = espacement,
        .poids = 700,
        .famille = options.monospace ? QStringLiteral("Consolas") : QStringLiteral("Segoe UI")};
    dessinerTexte(canvas, contenu, QColor::fromRgba(0x80000000), x + 0.8, y + 1.1, largeurMax, taille, style);
    dessinerTexte(canvas, contenu, QColor::fromRgba(options.or_ ? Palette::orClair : faceClaire), x, y,
                  largeurMax, taille, style);
}

// ---- Guilloche -------------------------------------------------------------------------------

QPainterPath construireGuillochis()
{
    ++constructions;
    constexpr qreal s = 58;
    QPainterPath chemin;
    // Each cell is one wave period that starts and ends at mid-height, so neighbours in a row join
    // without a gap. The 23 x 29 cells start at -320 and run to x = 1362, past the card's edges,
    // because the pattern is rotated before it is drawn.
    for (int ligne = 0; ligne < 23; ++ligne) {
        const qreal y0 = -320 + ligne * s;
        for (int colonne = 0; colonne < 29; ++colonne) {
            const qreal x0 = -320 + colonne * s;
            chemin.moveTo(x0, y0 + 0.5 * s);
            // The control points lie 0.43 of a cell above and then below the middle; a quadratic
            // curve goes half as far, so the wave swings about 12.5 units each way.
            chemin.quadTo(x0 + 0.25 * s, y0 + 0.07 * s, x0 + 0.5 * s, y0 + 0.5 * s);
            chemin.quadTo(x0 + 0.75 * s, y0 + 0.93 * s, x0 + s, y0 + 0.5 * s);
        }
    }
    return chemin;
}

void guillochis(QPainter &canvas)
{
    canvas.save();
    // The rotation turns about the card's top left corner; whatever falls outside the card is cut
    // by the clip set in peindre.
    canvas.rotate(28);
    canvas.strokePath(cheminGuillochis(), trait(avecAlpha(Palette::or_, 0.1), 1.0));
    canvas.restore();
}

// ---- Emblem ----------------------------------------------------------------------------------

void dessinerEcu(QPainter &canvas)
{
    const QPainterPath bouclier = formeEcu::bouclier();
    canvas.fillPath(bouclier, avecAlpha(Palette::marineProfond, 0.55));
    canvas.strokePath(bouclier, trait(QColor::fromRgba(Palette::or_), 3.0));
    const QColor or_ = QColor::fromRgba(Palette::or_);
    canvas.fillPath(formeEcu::feuille(1.0), or_);
    canvas.fillPath(formeEcu::feuille(-1.0), or_);
    canvas.fillPath(formeEcu::tige(), or_);
}

// Draws into an offscreen layer and blends it at once, so that overlapping shapes of a
// translucent emblem do not show through each other.
template<typename Dessin>
void dansUnCalque(QPainter &canvas, const QRectF &etendue, qreal opacite, Dessin dessiner)
{
    const QTransform versAppareil = canvas.deviceTransform();
    // The area in device pixels, rounded outward so that no partly covered edge pixel is lost. It
    // is empty when the scale is too small to leave anything to draw.
    const QRect zone = versAppareil.mapRect(etendue).toAlignedRect();
    if (zone.isEmpty())
        return;
    QImage calque(zone.size(), QImage::Format_ARGB32_Premultiplied);
    calque.fill(Qt::transparent);
    {
        // This painter must end before the image is given its pixel ratio and drawn, hence the
        // inner block.
        QPainter peintre(&calque);
        peintre.setRenderHints(canvas.renderHints());
        // Same mapping as the target, shifted so that the top left pixel of zone becomes (0, 0) of
        // the layer.
        peintre.setTransform(versAppareil * QTransform::fromTranslate(-zone.x(), -zone.y()));
        dessiner(peintre);
    }
    const qreal ratio = canvas.device() ? canvas.device()->devicePixelRatio() : 1.0;
    calque.setDevicePixelRatio(ratio);
    canvas.save();
    // The layer is already in device pixels, so the world transform is dropped. The device's pixel
    // ratio still applies, which is why position and image are divided by it: at ratio 2, a layer
    // at pixel 300 is drawn at 150.
    canvas.setTransform(QTransform());
    canvas.setOpacity(canvas.opacity() * opacite);
    canvas.drawImage(QPointF(zone.topLeft()) / ratio, calque);
    canvas.restore();
}

// (x, y) is the top centre of the shield. An opaque emblem is drawn directly, sparing the
// offscreen image.
void ecu(QPainter &canvas, qreal x, qreal y, qreal echelle, qreal opacite)
{
    canvas.save();
    canvas.translate(x, y);
    canvas.scale(echelle, echelle);
    if (opacite >= 1)
        dessinerEcu(canvas);
    else
        dansUnCalque(canvas, QRectF(-48, -2, 96, 108), opacite, dessinerEcu);
    canvas.restore();
}

// ---- Chip, waves, hologram -------------------------------------------------------------------

void puceEmv(QPainter &canvas)
{
    const QRectF corps(56, 168, 96, 74);
    QLinearGradient degrade(corps.topLeft(), QPointF(132.8, 242));
    degrade.setColorAt(0, QColor::fromRgba(orPale));
    degrade.setColorAt(0.35, QColor::fromRgba(0xFFE3C55C));
    degrade.setColorAt(0.65, QColor::fromRgba(0xFFC9A227));
    degrade.setColorAt(1, QColor::fromRgba(0xFF9C7C18));
    const QPainterPath forme = rectangleArrondi(corps, 11);
    canvas.fillPath(forme, degrade);
    canvas.strokePath(forme, trait(QColor::fromRgba(orBrun), 1.2));

    canvas.save();
    canvas.setPen(trait(avecAlpha(orBrun, 0.75), 1.6));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRoundedRect(QRectF(65, 177, 78, 56), 6, 6);
    // The contact lines cut the body in thirds, at x = 88 and 120 and at y of about 192.7 and
    // 217.3. The small plate filled further down sits inside the middle cell they form.
    for (const qreal tiers : {1.0 / 3, 2.0 / 3}) {
        const qreal x = corps.left() + corps.width() * tiers;
        const qreal y = corps.top() + corps.height() * tiers;
        canvas.drawLine(QPointF(x, 172), QPointF(x, 238));
        canvas.drawLine(QPointF(60, y), QPointF(148, y));
    }
    canvas.restore();

    const qreal hautGrille = corps.top() + corps.height() / 3;
    const qreal basGrille = corps.top() + corps.height() * 2 / 3;
    canvas.fillPath(rectangleArrondi(QRectF(QPointF(94, hautGrille + 4), QPointF(114, basGrille - 4)), 3),
            avecAlpha(0xFFC9A227, 0.35));
    canvas.fillPath(rectangleArrondi(QRectF(QPointF(57, 169), QPointF(151, hautGrille + 1)), 10),
            avecAlpha(blanc, 0.18));
}

void sansContact(QPainter &canvas, qreal x)
{
    constexpr qreal demiAngle = 0.62;
    const qreal degres = qRadiansToDegrees(demiAngle);
    canvas.save();
    canvas.setPen(trait(avecAlpha(Palette::creme, 0.9), 4.6, Qt::RoundCap));
    canvas.setBrush(Qt::NoBrush);
    // Each pair is the reach of the arc to the right of x and its radius. The differences are all
    // -12, so the four arcs share one centre, 12 units left of x: for x = 879 they are centred at
    // 867 and reach 883, 895, 907 and 919.
    const std::pair<qreal, qreal> arcs[] = {{4, 16}, {16, 28}, {28, 40}, {40, 52}};
    for (const auto &[d, r] : arcs) {
        const QPointF centre(x + d - r, 215);
        const QRectF cercle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        QPainterPath arc;
        // Qt measures angles counter-clockwise from the right, so the arc starts about 35.5
        // degrees up and sweeps down to the same angle below. Without the move, arcTo would first
        // draw a line from the path's origin.
        arc.arcMoveTo(cercle, degres);
        arc.arcTo(cercle, degres, -2 * degres);
        canvas.drawPath(arc);
    }
    canvas.restore();
}

void hologramme(QPainter &canvas, qreal x)
{
    const QRectF plaque(x, 258, 104, 72);
    QLinearGradient arcEnCiel(plaque.topLeft(), plaque.bottomRight());
    arcEnCiel.setColorAt(0, QColor::fromRgba(0xD99BE7FF));
    arcEnCiel.setColorAt(0.25, QColor::fromRgba(0xBFC9A7FF));
    arcEnCiel.setColorAt(0.5, QColor::fromRgba(0xCCFFE79A));
    arcEnCiel.setColorAt(0.75, QColor::fromRgba(0xB39BFFD0));
    arcEnCiel.setColorAt(1, QColor::fromRgba(0xCCFFB4D8));
    const QPainterPath forme = rectangleArrondi(plaque, 10);
    canvas.save();
    // Multiplied into the current opacity, and on top of the alpha of each gradient stop: the
    // first one, at 0.85, ends near 0.47. The restore keeps the border and the emblem out of it.
    canvas.setOpacity(canvas.opacity() * 0.55);
    canvas.fillPath(forme, arcEnCiel);
    canvas.restore();
    canvas.strokePath(forme, trait(avecAlpha(Palette::creme, 0.45), 1.0));

    // x + 52 is the middle of the 104-unit plate. The opacity of 0.95 sends the emblem through the
    // offscreen layer.
    ecu(canvas, x + 52, 264, 0.28, 0.95);

    canvas.save();
    canvas.setPen(trait(avecAlpha(blanc, 0.35), 0.8));
    for (const qreal dy : {60.0, 64.0, 68.0})
        canvas.drawLine(QPointF(x + 6, 258 + dy), QPointF(x + 98, 258 + dy));
    canvas.restore();
}

// ---- What the card shows ---------------------------------------------------------------------

// The card as its drawing and its accessible label show it: the record with the fields they leave
// out cleared. The one place where fields are sorted: whatever is not cleared here is compared, so
// a field added to the record repaints the card until it is declared unshown here (a needless
// repaint at worst, never a stale card). A count of the record's fields in a static_assert would
// break on any change without saying whether the new field shows.
CarteBancaire partieMontree(CarteBancaire carte)
{
    // The card came in by value, so clearing these fields leaves the caller's record whole.
    carte.plafond.reset();
    carte.depense.reset();
    return carte;
}

// ---- Texts of the card -----------------------------------------------------------------------

const QString numeroVoile = QStringLiteral("•••• •••• •••• ••••");

// With a range "OR" and no network this gives "CARTE OR · VELMARIN PAY"; without a range, "CARTE ·
// VELMARIN PAY".
QString ligneGamme(const CarteBancaire &carte)
{
    const QString reseau = carte.reseau.value_or(QStringLiteral("VELMARIN PAY"));
    const std::optional<QString> gamme = carte.gammeAffichee();
    return gamme ? QStringLiteral("CARTE ") + *gamme + QStringLiteral(" · ") + reseau
                 : QStringLiteral("CARTE · ") + reseau;
}

constexpr qreal rayonCoinsWidget = 12.92;   // screen pixels: 38 design units at the usual 344-pixel width

} // namespace

// ---- The guilloche path, shared ---------------------------------------------------------------

const QPainterPath &cheminGuillochis()
{
    // A local static is initialised once, even if several threads ask for it first together, and
    // the returned reference stays valid until the program exits.
    static const QPainterPath chemin = construireGuillochis();
    return chemin;
}

int constructionsDuGuillochis()
{
    return constructions;
}

// ---- The painter ------------------------------------------------------------------------------

PeintreCarte::PeintreCarte(CarteBancaire carte)
    : m_carte(std::move(carte))
{
}

// Only the width sets the scale: at 344 wide, k is about 0.34 and the drawing 217 tall. The height
// serves the empty check and the frozen veil, so callers should keep the 1011:638 ratio.
void PeintreCarte::peindre(QPainter &canvas, const QSizeF &taille) const
{
    if (taille.isEmpty())
        return;
    const qreal k = taille.width() / largeurDessin;
    canvas.save();
    canvas.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                          | QPainter::SmoothPixmapTransform);
    canvas.scale(k, k);
    // Intersecting keeps a clip the caller may have set, where replacing it would let the card
    // paint outside.
    canvas.setClipPath(rectangleArrondi(QRectF(0, 0, largeurDessin, hauteurDessin), 38),
                       Qt::IntersectClip);
    peindreFond(canvas);
    peindreCadres(canvas);
    peindreEntete(canvas);
    peindreChamps(canvas);
    peindreAvertissement(canvas);
    canvas.restore();

    // The red veil of a frozen card covers everything, so it comes last. The scale has been undone
    // by then, hence the radius multiplied by k.
    if (m_carte.gelee()) {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.fillPath(rectangleArrondi(QRectF(QPointF(0, 0), taille), 38 * k),
                QColor::fromRgba(0x66EF4444));
        canvas.restore();
    }
}

void PeintreCarte::peindreFond(QPainter &canvas) const
{
    const QRectF tout(0, 0, largeurDessin, hauteurDessin);
    QLinearGradient base(tout.topLeft(), tout.bottomRight());
    base.setColorAt(0, QColor::fromRgba(Palette::marineProfond));
    base.setColorAt(0.42, QColor::fromRgba(bleuMilieu));
    // A missing or unreadable colour falls back to the dark blue of the gradient's start.
    base.setColorAt(1, avecAlpha(lireCouleur(m_carte.couleur).value_or(Palette::marineProfond), 0.92));
    canvas.fillRect(tout, base);

    // Drawn between the base and the two light gradients, so that these also shade the pattern.
    guillochis(canvas);

    const qreal rayon = 0.85 * qMin(largeurDessin, hauteurDessin);
    QRadialGradient lumiere(QPointF(0.18 * largeurDessin, 0.08 * hauteurDessin), rayon);
    lumiere.setColorAt(0, avecAlpha(blanc, 0.2));
    lumiere.setColorAt(0.45, avecAlpha(blanc, 0.04));
    // The radius is about 542 units, shorter than the card is wide; beyond it the gradient keeps
    // its last stop, so the far side is darkened evenly.
    lumiere.setColorAt(1, avecAlpha(noir, 0.28));
    canvas.fillRect(tout, lumiere);

    QLinearGradient reflet(tout.topLeft(), tout.bottomRight());
    reflet.setColorAt(0, avecAlpha(blanc, 0));
    reflet.setColorAt(0.45, avecAlpha(blanc, 0.1));
    reflet.setColorAt(0.55, avecAlpha(blanc, 0.03));
    reflet.setColorAt(1, avecAlpha(blanc, 0));
    canvas.fillRect(tout, reflet);
}

void PeintreCarte::peindreCadres(QPainter &canvas) const
{
    canvas.strokePath(rectangleArrondi(QRectF(QPointF(9, 9), QPointF(1002, 629)), 32),
                      trait(avecAlpha(Palette::orClair, 0.75), 2.4));
    canvas.strokePath(rectangleArrondi(QRectF(QPointF(17, 17), QPointF(994, 621)), 26),
                      trait(avecAlpha(Palette::or_, 0.25), 1.0));

    canvas.save();
    canvas.translate(505, 319);
    canvas.rotate(-24);
    // A size of 150 with its bottom at 75 puts the line box from -75 to 75, centred in height on
    // the pivot. The limit of 2000 keeps the word in one piece; the card's clip trims it.
    dessinerTexte(canvas, QStringLiteral("FICTIVE"), avecAlpha(Palette::creme, 0.14), 0, 75, 2000, 150,
                  {.espacement = 14, .poids = 800});
    canvas.restore();
}

void PeintreCarte::peindreEntete(QPainter &canvas) const
{
    dessinerTexte(canvas, m_carte.banque.value_or(QStringLiteral("VELMARIN Banque Familiale")),
                  QColor::fromRgba(Palette::orClair), 56, 86, 700, 40,
                  {.espacement = 2.2, .poids = 700, .famille = QStringLiteral("Georgia")});
    dessinerTexte(canvas, ligneGamme(m_carte), QColor::fromRgba(grisGamme), 58, 118, 700, 17,
                  {.espacement = 3.4, .poids = 400});
    ecu(canvas, 889, 42, 0.42, 1);
    puceEmv(canvas);
    if (m_carte.sansContact == true)
        sansContact(canvas, 879);
}

void PeintreCarte::peindreChamps(QPainter &canvas) const
{
    // The number line never shows the card's number, whatever the server sent.
    texteRelief(canvas, numeroVoile, 56, 330, 5, 900, 40);

    etiquette(canvas, QStringLiteral("TITULAIRE"), 58);
    const QString titulaire = m_carte.titulaire ? m_carte.titulaire->toUpper() : QStringLiteral("—");
    // The limit of 400 ends the holder at 458, before the expiry column at 500; a longer name is
    // cut at a line break.
    texteRelief(canvas, titulaire, 58, 424, 2, 400, 24, {.monospace = false});

    etiquette(canvas, QStringLiteral("EXPIRE FIN"), 500);
    texteRelief(canvas, m_carte.expiration.value_or(QStringLiteral("••/••")), 500, 424, 2, 200, 24);

    etiquette(canvas, QStringLiteral("ÉMETTEUR"), 700);
    texteRelief(canvas, m_carte.emetteur.value_or(QStringLiteral("Le Banquier")), 700, 424, 1.4, 280, 21,
                {.monospace = false, .or_ = true});

    hologramme(canvas, 843);
}

void PeintreCarte::peindreAvertissement(QPainter &canvas) const
{
    const QPainterPath bande = rectangleArrondi(QRectF(QPointF(56, 482), QPointF(955, 558)), 10);
    canvas.fillPath(bande, avecAlpha(noir, 0.42));
    // A pen of width 0 is cosmetic in Qt: one pixel wide at any scale.
    canvas.strokePath(bande, trait(avecAlpha(Palette::or_, 0.45), 0));

    dessinerTexte(canvas, QStringLiteral("CARTE FICTIVE — SIMULATION FAMILIALE — AUCUNE VALEUR"),
                  QColor::fromRgba(jauneAvertissement), 74, 512, 880, 19, {.espacement = 0.8});
    dessinerTexte(canvas,
                  QStringLiteral("Ne peut être utilisée pour un paiement réel. Aucun compte bancaire n’y est rattaché."),
                  QColor::fromRgba(Palette::orClair), 74, 540, 880, 15, {.espacement = 0.4, .poids = 400});

    // Four copies, at 0, 300, 600 and 900, make a line of tiny print along the bottom edge; the
    // last is cut by the card's clip. Each may take 320 units, slightly more than the step.
    for (qreal x = 0; x < largeurDessin; x += 300)
        dessinerTexte(canvas, QStringLiteral("VELMARIN • CARTE FICTIVE • SIMULATION FAMILIALE •"),
                      avecAlpha(Palette::or_, 0.75), x, 626, 320, 6.5,
                      {.espacement = 0.6, .poids = 400, .famille = QStringLiteral("Consolas")});

    // Right-aligned on the warning band's right edge; without an id the empty string draws
    // nothing.
    dessinerTexte(canvas, m_carte.id.value_or(QString()), QColor::fromRgba(grisIdentifiant), 955, 608, 300, 13,
                  {.ancreDroite = true, .poids = 400, .famille = QStringLiteral("Consolas")});
}

void PeintreCarte::etiquette(QPainter &canvas, const QString &contenu, qreal x) const
{
    dessinerTexte(canvas, contenu, QColor::fromRgba(grisEtiquette), x, 386, 320, 13,
                  {.espacement = 2.4, .poids = 400, .famille = QStringLiteral("Segoe UI")});
}

bool PeintreCarte::doitRepeindre(const PeintreCarte &precedent) const
{
    // Compares the records themselves, not the drawn text, so two cards that happen to look alike
    // can still ask for a repaint.
    return partieMontree(m_carte) != partieMontree(precedent.m_carte);
}

std::optional<QRgb> PeintreCarte::lireCouleur(const std::optional<QString> &texte)
{
    // " #1a2B3c " becomes "1a2B3c" and then 0xFF1A2B3C. Only the first '#' is removed, so
    // "##1a2B3c" still holds seven characters and is refused, as is a missing text.
    QString chiffres = texte.value_or(QString()).trimmed();
    const qsizetype diese = chiffres.indexOf(u'#');
    if (diese >= 0)
        chiffres.remove(diese, 1);
    if (chiffres.size() != 6)
        return std::nullopt;
    // Hexadecimal digits only: a sign or a prefix is no colour.
    for (const QChar c : chiffres) {
        // toUInt in base 16 would accept "0x1234", which also has six characters; this check
        // refuses it and leaves the conversion no way to fail.
        if (!QStringLiteral("0123456789abcdefABCDEF").contains(c))
            return std::nullopt;
    }
    return noir | chiffres.toUInt(nullptr, 16);
}

void peindreCarte(QPainter &canvas, const CarteBancaire &carte, const QSizeF &taille)
{
    PeintreCarte(carte).peindre(canvas, taille);
}

// ---- The widget -------------------------------------------------------------------------------

CarteBancaireDessinee::CarteBancaireDessinee(CarteBancaire carte, QWidget *parent)
    : QWidget(parent)
    , m_peintre(std::move(carte))
{
    QSizePolicy politique(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts consult this flag of the size policy, and heightForWidth then gives them the height.
    politique.setHeightForWidth(true);
    setSizePolicy(politique);
    setGraphicsEffect(new OmbreDeBoite(rayonCoinsWidget, this));
    setAccessibleName(libelleAccessible(m_peintre.carte()));
}

void CarteBancaireDessinee::setCarte(const CarteBancaire &carte)
{
    PeintreCarte nouveau(carte);
    // Compared before m_peintre is replaced. The new card is stored even when nothing shown has
    // changed, so that carte() returns the current plafond and depense.
    const bool repeindre = nouveau.doitRepeindre(m_peintre);
    m_peintre = std::move(nouveau);
    if (!repeindre)
        return;
    setAccessibleName(libelleAccessible(carte));
    // A null pixmap has size 0 x 0, which never matches in paintEvent and so forces a new drawing.
    m_rendu = QPixmap();
    update();
}

// Speaks numeroMasque as the record holds it, whereas the drawing shows fixed dots. That field
// therefore has to stay in the comparison of doitRepeindre, or the label would go stale.
QString CarteBancaireDessinee::libelleAccessible(const CarteBancaire &carte)
{
    return QStringLiteral("Carte bancaire fictive VELMARIN, titulaire ")
           + carte.titulaire.value_or(QStringLiteral("inconnu")) + QStringLiteral(", numéro ")
           + carte.numeroMasque;
}

bool CarteBancaireDessinee::hasHeightForWidth() const
{
    return true;
}

int CarteBancaireDessinee::heightForWidth(int largeur) const
{
    // The product is taken in floating point before the division: 344 gives 217.08, rounded to
    // 217.
    return qRound(largeur * PeintreCarte::hauteurDessin / PeintreCarte::largeurDessin);
}

QSize CarteBancaireDessinee::sizeHint() const
{
    constexpr int largeurUsuelle = 344;
    return {largeurUsuelle, heightForWidth(largeurUsuelle)};
}

void CarteBancaireDessinee::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Both sides are in device pixels and rounded the same way: 344 x 217 at ratio 1.5 is 516 x
    // 326. The ratio is compared as well, for a window moved to another screen.
    if (m_rendu.size() != pixels || m_rendu.devicePixelRatio() != ratio) {
        m_rendu = QPixmap(pixels);
        // Set before the painter is opened, so that peindre works in widget units while filling
        // every device pixel.
        m_rendu.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and the corners outside the card's outline are
        // never painted.
        m_rendu.fill(Qt::transparent);
        QPainter peintre(&m_rendu);
        m_peintre.peindre(peintre, QSizeF(size()));
    }
    // The corner radius is fixed in screen pixels, the shadow's box too.
    QPainter canvas(this);
    canvas.setRenderHint(QPainter::Antialiasing);
    // The painted corners grow with the width, this clip does not: at 172 wide they have a radius
    // of about 6.5 and the clip rounds them further to 12.92, the radius given to the shadow.
    canvas.setClipPath(rectangleArrondi(rect(), rayonCoinsWidget));
    canvas.drawPixmap(0, 0, m_rendu);
}
