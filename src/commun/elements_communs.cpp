/*
 * Measures and paints the small widgets that screens share: wrapped text, glyph icons, rounded
 * boxes, initials on a disc, and a layout that centres one column of limited width. The text label
 * lays its lines out itself, and the same routine serves its size hints and its painting, so what
 * is measured is what is drawn. Its results are cached and dropped when the text, font, alignment,
 * margins or direction change. A label whose text can be selected is left entirely to QLabel.
 */
#include "commun/elements_communs.h"


#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// Works on a copy of the palette, so the other roles keep their colours; paintEvent() of the label
// reads the colour back through its foreground role.
void colorer(QWidget *widget, QRgb couleur)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(couleur));
    widget->setPalette(p);
}

} // namespace

Libelle::Libelle(const QString &texte, const StyleTexte &style, QWidget *parent)
    : QLabel(parent), m_style(style)
{
    setFont(policeTexte(style.taille, style.poids, style.espacement));
    colorer(this, style.couleur);
    setAlignment(style.alignement | Qt::AlignTop);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    definirTexte(texte);
}

void Libelle::definirTexte(const QString &texte)
{
    setText(texte);
    setAccessibleName(texte);
    oublierMesures();
    updateGeometry();
    update();
}

// Each measuring or painting override asks this first: all must hand over to QLabel together, or
// the size and the drawing would come from two different layouts.
bool Libelle::selectionnable() const
{
    return textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

int Libelle::margesHorizontales() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int Libelle::margesVerticales() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

// Also records the text, alignment and margin that the next measures will stand for, which
// verifierMesures() compares. The invalid sizes mean "not computed", and -1 matches no line width
// because disposer() never goes below 0.
void Libelle::oublierMesures() const
{
    m_indication = QSize();
    m_minimum = QSize();
    m_hauteurs.clear();
    m_largeurDisposee = -1;
    m_texteMesure = text();
    m_alignementMesure = alignment();
    m_margeMesuree = margin();
}

// Changes of text, alignment or margin send none of the events changeEvent() handles, so they are
// found by comparison before a cached value is used.
void Libelle::verifierMesures() const
{
    if (text() != m_texteMesure || alignment() != m_alignementMesure || margin() != m_margeMesuree)
        oublierMesures();
}

void Libelle::changeEvent(QEvent *evenement)
{
    switch (evenement->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        oublierMesures();
        break;
    default:
        break;
    }
    QLabel::changeEvent(evenement);
}

// Takes the width of the lines without margins and leaves m_disposition laid out at that width,
// ready for paintEvent() to draw. Asking again for the width last laid out costs nothing; another
// width replaces the layout.
int Libelle::disposer(int largeurLigne) const
{
    verifierMesures();
    largeurLigne = qMax(0, largeurLigne);
    if (largeurLigne == m_largeurDisposee)
        return m_hauteurDisposee;
    QString texte = text();
    // QTextLayout breaks a line at the Unicode separator, not at a newline character.
    texte.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    m_disposition.clearLayout();
    m_disposition.setText(texte);
    m_disposition.setFont(font());
    m_disposition.setTextOption(option);

    const qreal interligne = m_style.hauteurLigne * m_style.taille;
    const qreal blanc = QFontMetricsF(font()).leading();
    qreal y = 0;
    m_disposition.beginLayout();
    if (!texte.isEmpty()) {
        for (QTextLine ligne = m_disposition.createLine(); ligne.isValid(); ligne = m_disposition.createLine()) {
            ligne.setLineWidth(largeurLigne);
            if (interligne > 0) {
                // Lines of a fixed height, each baseline four fifths down its line, as Qt's rich
                // text places them.
                ligne.setPosition(QPointF(0, y - (ligne.ascent() + qMax(ligne.leading(), 0.0) - interligne * 0.8)));
                y += interligne;
            } else {
                // The font's own spacing, each line on a whole pixel, as QPainter::drawText does.
                if (ligne.lineNumber() > 0)
                    y = qCeil(y + blanc);
                ligne.setPosition(QPointF(0, y));
                y += ligne.height();
            }
        }
    }
    m_disposition.endLayout();
    m_largeurDisposee = largeurLigne;
    m_hauteurDisposee = qCeil(y);
    return m_hauteurDisposee;
}

int Libelle::heightForWidth(int largeur) const
{
    if (selectionnable())
        return QLabel::heightForWidth(largeur);
    verifierMesures();
    if (const auto connue = m_hauteurs.constFind(largeur); connue != m_hauteurs.cend())
        return *connue;
    // Layouts may probe many widths while a window is resized; the cache is emptied at 16 entries
    // to stay small. Its keys include the margins, unlike the width given to disposer().
    if (m_hauteurs.size() >= 16)
        m_hauteurs.clear();
    const int hauteur = disposer(largeur - margesHorizontales()) + margesVerticales();
    m_hauteurs.insert(largeur, hauteur);
    return hauteur;
}

QSize Libelle::sizeHint() const
{
    if (selectionnable())
        return QLabel::sizeHint();
    verifierMesures();
    if (m_indication.isValid())
        return m_indication;
    const QFontMetricsF mesures(font());
    qreal naturelle = 0;
    for (const QString &ligne : text().split(QLatin1Char('\n')))
        naturelle = qMax(naturelle, mesures.horizontalAdvance(ligne));
    // The spare pixel keeps rounding from wrapping the longest line at its own hint: an advance of
    // 83.2 gives 85, plus margins.
    const int largeur = qCeil(naturelle) + 1 + margesHorizontales();
    m_indication = QSize(largeur, heightForWidth(largeur));
    return m_indication;
}

QSize Libelle::minimumSizeHint() const
{
    if (selectionnable())
        return QLabel::minimumSizeHint();
    verifierMesures();
    if (m_minimum.isValid())
        return m_minimum;
    // Lines of no width hold one grapheme each: the widest is as narrow as the text can go.
    QTextLayout etroite(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    etroite.setTextOption(option);
    qreal largeur = 0;
    etroite.beginLayout();
    if (!text().isEmpty()) {
        for (QTextLine ligne = etroite.createLine(); ligne.isValid(); ligne = etroite.createLine()) {
            ligne.setLineWidth(0);
            largeur = qMax(largeur, ligne.naturalTextWidth());
        }
    }
    etroite.endLayout();
    // As QLabel: no taller than the text on its natural width.
    m_minimum = QSize(qCeil(largeur) + margesHorizontales(), sizeHint().height());
    return m_minimum;
}

void Libelle::paintEvent(QPaintEvent *evenement)
{
    if (selectionnable()) {
        QLabel::paintEvent(evenement);
        return;
    }
    const QRect zone = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    // Lays out again if the last measure was for another width, since drawing uses whatever
    // m_disposition holds.
    const int hauteur = disposer(zone.width());
    int haut = zone.top();
    // The constructor adds AlignTop to any style, so the other two are tested first. For text 24
    // high in a zone of 40 starting at 0, bottom gives 16 and centre 8; the + 1 is there because
    // QRect::bottom() is the last row inside.
    if (alignment() & Qt::AlignBottom)
        haut = zone.bottom() + 1 - hauteur;
    else if (alignment() & Qt::AlignVCenter)
        haut = zone.top() + (zone.height() - hauteur) / 2;
    QPainter peintre(this);
    peintre.setPen(palette().color(foregroundRole()));
    m_disposition.draw(&peintre, QPointF(zone.left(), haut));
}

IconeGlyphe::IconeGlyphe(const QString &nom, QWidget *parent) : QLabel(nom, parent)
{
    donnerRoleAccessible<IconeGlyphe, QAccessible::Graphic>();
}

QLabel *iconeTexte(const QString &nom, qreal taille, QRgb couleur, QWidget *parent)
{
    auto *icone = new IconeGlyphe(nom, parent);
    icone->setFont(policeIcones(taille));
    icone->setTextFormat(Qt::PlainText);
    icone->setAlignment(Qt::AlignCenter);
    // A square rounded up to whole pixels: a size of 22.5 gives 23 each way.
    icone->setFixedSize(qCeil(taille), qCeil(taille));
    colorer(icone, couleur);
    return icone;
}

Boite::Boite(QColor fond, QColor bord, qreal rayon, QWidget *parent)
    : QWidget(parent), m_fond(fond), m_bord(bord), m_rayon(rayon)
{
}

void Boite::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    // As a decorated box: the fill covers the whole box and the 1-pixel border is drawn over
    // it, inside the edge.
    const QRectF cadre = rect();
    // A radius too large for the box is cut to half its shorter side: 100 on a box of 200 by 40
    // becomes 20, giving fully round ends.
    const qreal rayon = std::min({m_rayon, cadre.width() / 2, cadre.height() / 2});
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(m_fond);
    peintre.drawRoundedRect(cadre, rayon, rayon);
    if (m_bord.alpha() > 0) {
        peintre.setPen(QPen(m_bord, 1.0));
        peintre.setBrush(Qt::NoBrush);
        // The pen straddles its path, so half a pixel inwards keeps the whole stroke inside the
        // box; the radius shrinks as much to stay concentric with the fill.
        peintre.drawRoundedRect(cadre.adjusted(0.5, 0.5, -0.5, -0.5), rayon - 0.5, rayon - 0.5);
    }
}

// Takes no room and no focus: the text exists only as the accessible name, for assistive
// technologies.
Annonce::Annonce(const QString &texte, QWidget *parent) : QWidget(parent)
{
    donnerRoleAccessible<Annonce, QAccessible::Notification>();
    setObjectName(QStringLiteral("annonce"));
    setAccessibleName(texte);
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
}

DispositionCentree::DispositionCentree(QWidget *parent, int largeurMaximale, QMargins marges)
    : DispositionAElements(parent), m_largeurMaximale(largeurMaximale)
{
    setContentsMargins(marges);
}

void DispositionCentree::addItem(QLayoutItem *element)
{
    Q_ASSERT_X(count() == 0, "DispositionCentree", "holds a single widget");
    // Where assertions are compiled out, a second item replaces the first; on an empty layout
    // takeAt() gives null and the delete does nothing.
    delete takeAt(0);
    DispositionAElements::addItem(element);
}

// Expects the full width, margins included. With a maximum of 400 and side margins of 24, a width
// of 1000 gives 400 and one of 300 gives 252.
int DispositionCentree::largeurColonne(int largeurDisponible) const
{
    const QMargins m = contentsMargins();
    return qMax(0, qMin(largeurDisponible - m.left() - m.right(), m_largeurMaximale));
}

int DispositionCentree::hauteurColonne(int largeur) const
{
    if (!element())
        return 0;
    const int hauteur = element()->hasHeightForWidth() ? element()->heightForWidth(largeur)
                                                       : element()->sizeHint().height();
    // An item may report less height for a width than its minimum; the minimum wins.
    return qMax(hauteur, element()->minimumSize().height());
}

QSize DispositionCentree::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int largeur = element() ? qMin(element()->sizeHint().width(), m_largeurMaximale) : 0;
    return {largeur + m.left() + m.right(), hauteurColonne(largeur) + m.top() + m.bottom()};
}

QSize DispositionCentree::minimumSize() const
{
    const QMargins m = contentsMargins();
    const QSize minimum = element() ? element()->minimumSize() : QSize(0, 0);
    return {minimum.width() + m.left() + m.right(), minimum.height() + m.top() + m.bottom()};
}

bool DispositionCentree::hasHeightForWidth() const
{
    return element() && element()->hasHeightForWidth();
}

int DispositionCentree::heightForWidth(int largeur) const
{
    const QMargins m = contentsMargins();
    return hauteurColonne(largeurColonne(largeur)) + m.top() + m.bottom();
}

// Asks for spare room both ways, which setGeometry() turns into space around the column.
Qt::Orientations DispositionCentree::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

void DispositionCentree::setGeometry(const QRect &zone)
{
    QLayout::setGeometry(zone);
    if (!element())
        return;
    const QRect interieur = zone.marginsRemoved(contentsMargins());
    // The zone's width, not the inner one: largeurColonne() takes the margins off itself.
    const int largeur = largeurColonne(zone.width());
    const int hauteur = hauteurColonne(largeur);
    const int x = interieur.left() + (interieur.width() - largeur) / 2;
    // A column taller than the room starts at the top margin and runs over below, rather than
    // losing its heading above the edge.
    const int y = interieur.top() + qMax(0, (interieur.height() - hauteur) / 2);
    element()->setGeometry(QRect(x, y, largeur, hauteur));
}

DisqueInitiale::DisqueInitiale(QString initiale, int diametre, int taillePolice, QWidget *parent)
    : QWidget(parent), m_initiale(std::move(initiale)), m_taillePolice(taillePolice)
{
    // Read from the member, because the parameter has been moved from.
    setAccessibleName(m_initiale);
    setFixedSize(diametre, diametre);
}

void DisqueInitiale::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(QColor::fromRgba(Palette::marineClair));
    peintre.drawEllipse(rect());
    peintre.setPen(QColor::fromRgba(Palette::or_));
    peintre.setFont(policeTexte(m_taillePolice, 700));
    peintre.drawText(rect(), Qt::AlignCenter, m_initiale);
}

bool focusDedansOuNullePart(const QWidget *zone)
{
    // The window's own record of its focus, which holds even while another window is active.
    const QWidget *focus = zone->window()->focusWidget();
    return !focus || zone->isAncestorOf(focus);
}
