/*
 * Serves the instruments as list rows and paints them without creating a widget per row.
 * ModeleMarche turns an instrument into ready-made texts, colours and icon names, one per role,
 * and DelegueMarche reads those roles back and lays them out. New figures enter through definir,
 * which swaps the list and signals which rows came, went or changed. sizeHint and paint work from
 * the same constants, fonts and view width, so a change to one must be carried to the other, or
 * the content no longer fits the height reserved for it.
 */
#include "espace_connecte/liste_marche.h"

#include "commun/modalite_clavier.h"
#include "espace_connecte/montants.h"
#include "espace_connecte/page_onglet.h"
#include "commun/theme.h"
#include "json/lecteurs.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int margeCote = 16;
constexpr int margeHaut = 16;
constexpr int margeBas = 24;
constexpr int ecart = 8;       // between two items
constexpr int sousAvis = 8;    // below the notice, before the gap
constexpr int interieurH = 14; // inside a card, left and right
constexpr int interieurV = 12; // inside a card, above and below
constexpr int iconeVariation = DelegueMarche::Polices::iconeVariation;
// 12.5 is the size given to Polices::avis and 1.5 the line spacing, so a line takes 18.75 pixels;
// another font size there needs the same change here.
constexpr qreal hauteurLigneAvis = 12.5 * 1.5;

using Polices = DelegueMarche::Polices;

int hauteur(const QFont &police)
{
    return QFontMetrics(police).height();
}

// Every card has the height of the tallest one, so measuring a row costs nothing.
int hauteurCarte()
{
    // Measured on the first call, because font metrics need the running application, then kept for
    // the whole run. With heights of 20 for the title, 16 for the subtitle, 21 for the price and
    // 17 for the variation, the left side takes 38 and the right 21 + 18 = 39 (the icon is taller
    // than its text), so the card is 24 + 39 = 63 pixels high.
    static const int h = [] {
        const Polices p;
        const int gauche = hauteur(p.titre) + 2 + hauteur(p.sousTitre);
        const int droite = hauteur(p.prix) + std::max(iconeVariation, hauteur(p.variation));
        return 2 * interieurV + std::max(gauche, droite);
    }();
    return h;
}

// The notice in lines of 1.5 times its size, each line centred in its own height.
int disposerAvis(QTextLayout &disposition, const QFont &police, int largeur)
{
    // sizeHint and peindreAvis both come through here, so the text breaks at the same words when
    // it is measured and when it is drawn.
    disposition.setFont(police);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    disposition.setTextOption(option);
    disposition.beginLayout();
    int lignes = 0;
    for (QTextLine ligne = disposition.createLine(); ligne.isValid(); ligne = disposition.createLine()) {
        // The width is set before the height is read, since setting it is what fills the line with
        // text. A view narrower than the two side margins gives a negative width, hence the floor
        // of 1.
        ligne.setLineWidth(std::max(1, largeur));
        ligne.setPosition(QPointF(0, lignes * hauteurLigneAvis + (hauteurLigneAvis - ligne.height()) / 2));
        ++lignes;
    }
    disposition.endLayout();
    // Rounded up so the last line keeps its full slot: five lines take 93.75 pixels and are
    // reported as 94.
    return qCeil(lignes * hauteurLigneAvis);
}

QString variationEcrite(double variation)
{
    // A variation that is not a finite number (the reader lets "NaN" through) is only a dash.
    if (!std::isfinite(variation))
        return QStringLiteral("—");
    // Only the plus is added by hand, as the minus comes with the number: 1.5 gives "+1.50 %" and
    // -1.5 gives "-1.50 %".
    if (variation > 0)
        return QStringLiteral("+") + fixe(variation, 2) + QStringLiteral(" %");
    if (variation < 0)
        return fixe(variation, 2) + QStringLiteral(" %");
    return QStringLiteral("+0.00 %");
}

} // namespace

const QString ModeleMarche::texteAvis = QStringLiteral(
    "Les prix sont ceux du MARCHÉ SIMULÉ. Ils ne recopient aucun cours réel : les vraies valeurs se lisent dans "
    "l’Observatoire, sur le site.");

void ModeleMarche::definir(const QList<Instrument> &instruments)
{
    // A reload that brings the same figures stops here, so no signal is sent and the view has
    // nothing to redo.
    if (instruments == m_instruments)
        return;
    const int avant = int(m_instruments.size());
    const int apres = int(instruments.size());
    // The notice shifts row numbers by one: going from 3 to 5 instruments inserts rows 4 and 5,
    // and going back removes the same two. The list is assigned between the begin and end calls
    // because views expect rowCount to change exactly there.
    if (apres > avant) {
        beginInsertRows({}, avant + 1, apres);
        m_instruments = instruments;
        endInsertRows();
    } else if (apres < avant) {
        beginRemoveRows({}, apres + 1, avant);
        m_instruments = instruments;
        endRemoveRows();
    } else {
        m_instruments = instruments;
    }
    // Rows that exist before and after may now hold other instruments, so they are announced as
    // changed. The notice is constant and left out; when one of the lists is empty there is no
    // common row to announce.
    if (const int communs = std::min(avant, apres); communs > 0)
        emit dataChanged(index(1), index(communs));
}

int ModeleMarche::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent has no children. The extra row is the notice, which
    // stays when there are no instruments.
    return parent.isValid() ? 0 : int(m_instruments.size()) + 1;
}

QVariant ModeleMarche::data(const QModelIndex &index, int role) const
{
    // With n instruments the last valid row is n, not n - 1, hence > rather than >=.
    if (!index.isValid() || index.row() > m_instruments.size())
        return {};
    if (index.row() == 0) {
        if (role == RoleAvis)
            return true;
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(texteAvis) : QVariant();
    }
    return donneeInstrument(m_instruments.at(index.row() - 1), role);
}

QVariant ModeleMarche::donneeInstrument(const Instrument &instrument, int role) const
{
    switch (role) {
    case RoleAvis:
        return false;
    case RoleTitre:
        return instrument.nom;
    case RoleSousTitre:
        // The symbol is the instrument's identifier, read whole: only its shown form is bounded.
        return instrument.secteur ? json::affichable(instrument.symbole) + QStringLiteral(" · ") + *instrument.secteur
                                  : json::affichable(instrument.symbole);
    case RolePrix:
        return fixe(instrument.prix, 2);
    case RoleVariation:
        // An absent variation gives an invalid QVariant, which tells the delegate to draw the
        // price alone. A NaN variation stays valid and shows its dash.
        return instrument.variation ? QVariant(variationEcrite(*instrument.variation)) : QVariant();
    case RoleCouleurVariation:
        if (!instrument.variation)
            return {};
        // NaN fails both comparisons and so gets the neutral grey of zero; the icon is chosen by
        // the same tests and must stay in step with the colour.
        return QColor::fromRgba(*instrument.variation > 0   ? vertGain
                                : *instrument.variation < 0 ? Palette::rouge
                                                            : Palette::grisBleuAttenue);
    case RoleIconeVariation:
        if (!instrument.variation)
            return {};
        return *instrument.variation > 0   ? QStringLiteral("arrow_drop_up")
               : *instrument.variation < 0 ? QStringLiteral("arrow_drop_down")
                                           : QStringLiteral("remove");
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        // Built from the other roles, so the text read aloud matches the one painted, for example
        // "Nom, ABC · Secteur, 12.50, +1.50 %".
        QStringList parties{instrument.nom, donneeInstrument(instrument, RoleSousTitre).toString(),
                   donneeInstrument(instrument, RolePrix).toString()};
        if (instrument.variation)
            parties << donneeInstrument(instrument, RoleVariation).toString();
        return parties.join(QStringLiteral(", "));
    }
    default:
        return {};
    }
}

int DelegueMarche::largeurVue(const QStyleOptionViewItem &option) const
{
    // Taking the viewport's width in both sizeHint and paint makes the notice wrap alike in the
    // two; the option's own rectangle serves only when the widget is not a scroll area.
    if (const auto *vue = qobject_cast<const QAbstractScrollArea *>(option.widget))
        return vue->viewport()->width();
    return option.rect.width();
}

QSize DelegueMarche::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int largeur = largeurVue(option);
    // The last row carries the list's bottom margin in place of the gap between items; with no
    // instruments, that row is the notice.
    const bool dernier = index.row() == index.model()->rowCount() - 1;
    if (index.row() == 0) {
        QTextLayout disposition(ModeleMarche::texteAvis);
        const int avis = disposerAvis(disposition, m_polices.avis, std::min(largeur, largeurMaximaleOnglet) - 2 * margeCote);
        return {largeur, margeHaut + avis + sousAvis + (dernier ? margeBas : ecart)};
    }
    return {largeur, hauteurCarte() + (dernier ? margeBas : ecart)};
}

void DelegueMarche::paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The same bounded, centred column as the other tabs.
    const int vue = largeurVue(option);
    const int gauche = option.rect.left() + retraitColonne(vue) + margeCote;
    const int largeur = std::min(vue, largeurMaximaleOnglet) - 2 * margeCote;
    peintre->save();
    peintre->setRenderHint(QPainter::Antialiasing);
    peintre->setRenderHint(QPainter::TextAntialiasing);
    QRect peint;
    if (index.row() == 0) {
        peindreAvis(peintre, QRect(gauche, option.rect.top() + margeHaut, largeur, 0));
        const bool dernier = index.row() == index.model()->rowCount() - 1;
        // Undoes the sum made in sizeHint, to get the text height without wrapping again: a row of
        // 126 gives 126 - 16 - 8 - 8 = 94.
        const int avis = option.rect.height() - margeHaut - sousAvis - (dernier ? margeBas : ecart);
        peint = QRect(gauche, option.rect.top() + margeHaut, largeur, avis).adjusted(-6, -6, 6, 6);
    } else {
        peint = QRect(gauche, option.rect.top(), largeur, hauteurCarte());
        peindreInstrument(peintre, peint, index);
    }
    // The row the keyboard is on: the window's focus ring, in gold around what the row shows,
    // while the keyboard is in use (a clicked row is not ringed).
    if ((option.state & QStyle::State_HasFocus) && ModaliteClavier::enCours()) {
        peintre->setPen(QPen(QColor::fromRgba(Palette::or_), 2.0));
        peintre->setBrush(Qt::NoBrush);
        // Pulled in by half the 2-pixel pen, so the stroke stays inside the rectangle and a card's
        // ring covers its border.
        peintre->drawRoundedRect(QRectF(peint).adjusted(1, 1, -1, -1), 15, 15);
    }
    peintre->restore();
}

void DelegueMarche::peindreAvis(QPainter *peintre, const QRect &zone) const
{
    QTextLayout disposition(ModeleMarche::texteAvis);
    disposerAvis(disposition, m_polices.avis, zone.width());
    peintre->setPen(QColor::fromRgba(Palette::grisBleuAttenue));
    disposition.draw(peintre, zone.topLeft());
}

void DelegueMarche::peindreInstrument(QPainter *peintre, const QRect &carte, const QModelIndex &index) const
{
    // The theme's card: navy, a 1-pixel faint gold border inside the edge, radius 16.
    peintre->setPen(QPen(QColor::fromRgba(Palette::orFin), 1.0));
    peintre->setBrush(QColor::fromRgba(Palette::marine));
    peintre->drawRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);

    const Polices &p = m_polices;
    const QRect interieur = carte.adjusted(interieurH, interieurV, -interieurH, -interieurV);
    const QString prix = index.data(ModeleMarche::RolePrix).toString();
    const QVariant variation = index.data(ModeleMarche::RoleVariation);
    const int largeurVariation =
        variation.isValid() ? iconeVariation + QFontMetrics(p.variation).horizontalAdvance(variation.toString()) : 0;
    const int largeurDroite = std::max(QFontMetrics(p.prix).horizontalAdvance(prix), largeurVariation);

    // Right column, against the right edge.
    peintre->setPen(QColor::fromRgba(Palette::blancCasse));
    peintre->setFont(p.prix);
    const QRect lignePrix(interieur.left(), interieur.top(), interieur.width(), hauteur(p.prix));
    peintre->drawText(lignePrix, Qt::AlignRight | Qt::AlignVCenter, prix);
    if (variation.isValid()) {
        const QColor couleur = index.data(ModeleMarche::RoleCouleurVariation).value<QColor>();
        const int haut = lignePrix.bottom() + 1;
        const int ligne = std::max(iconeVariation, hauteur(p.variation));
        const int largeurTexte = largeurVariation - iconeVariation;
        peintre->setPen(couleur);
        peintre->setFont(p.variation);
        // QRect::right() is the last pixel inside, so right() + 1 is the true edge. With that edge
        // at 230 and a text 40 wide, the text starts at 190 and the 18-pixel icon at 230 - 58 =
        // 172, ending where the text begins.
        peintre->drawText(QRect(interieur.right() + 1 - largeurTexte, haut, largeurTexte, ligne), Qt::AlignCenter,
                          variation.toString());
        peintre->setFont(p.icone);
        peintre->drawText(QRect(interieur.right() + 1 - largeurVariation, haut + (ligne - iconeVariation) / 2,
                                iconeVariation, iconeVariation),
                          Qt::AlignCenter, index.data(ModeleMarche::RoleIconeVariation).toString());
    }

    // Left column, in the width the right one leaves.
    const int largeurGauche = std::max(0, interieur.width() - largeurDroite - 12);
    // The left texts give way to the figures: they get what remains after a 12-pixel gap, possibly
    // 0, and are elided to that width so they never run under the price.
    const QRect titre(interieur.left(), interieur.top(), largeurGauche, hauteur(p.titre));
    peintre->setPen(QColor::fromRgba(Palette::blancCasse));
    peintre->setFont(p.titre);
    peintre->drawText(titre, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(p.titre).elidedText(index.data(ModeleMarche::RoleTitre).toString(), Qt::ElideRight,
                                                       largeurGauche));
    peintre->setPen(QColor::fromRgba(Palette::grisBleu));
    peintre->setFont(p.sousTitre);
    // The + 1 steps past the title's last pixel, and the 2 is the gap already counted in
    // hauteurCarte.
    peintre->drawText(QRect(interieur.left(), titre.bottom() + 1 + 2, largeurGauche, hauteur(p.sousTitre)),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(p.sousTitre)
                          .elidedText(index.data(ModeleMarche::RoleSousTitre).toString(), Qt::ElideRight,
                                      largeurGauche));
}
