#include "commun/ombre_boite.h"

#include "commun/theme.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace {

// One run of a box blur along the rows (or the columns) of an alpha plane: each value becomes the
// mean of the 2r + 1 values around it, nothing counting beyond the edges.
void moyenneGlissante(const std::vector<float> &source, std::vector<float> &cible, int largeur, int hauteur,
                      int rayon, bool enLignes)
{
    const int longueur = enLignes ? largeur : hauteur;
    const int lignes = enLignes ? hauteur : largeur;
    const auto indice = [&](int ligne, int i) { return enLignes ? ligne * largeur + i : i * largeur + ligne; };
    const float diviseur = float(2 * rayon + 1);
    for (int ligne = 0; ligne < lignes; ++ligne) {
        const auto valeur = [&](int i) { return i < 0 || i >= longueur ? 0.0f : source[size_t(indice(ligne, i))]; };
        float somme = 0;
        for (int i = -rayon; i <= rayon; ++i)
            somme += valeur(i);
        for (int i = 0; i < longueur; ++i) {
            cible[size_t(indice(ligne, i))] = somme / diviseur;
            somme += valeur(i + rayon + 1) - valeur(i - rayon);
        }
    }
}

// Blurs the alpha of a premultiplied black image in place: three box blurs in a row approach a
// Gaussian. Qt's own blur (qt_blurImage) is internal, and a static or differently configured Qt
// need not export it.
void flouterAlpha(QImage &image, int rayon)
{
    const int largeur = image.width();
    const int hauteur = image.height();
    std::vector<float> alpha(size_t(largeur) * size_t(hauteur));
    std::vector<float> tampon(alpha.size());
    for (int y = 0; y < hauteur; ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < largeur; ++x)
            alpha[size_t(y) * size_t(largeur) + size_t(x)] = float(qAlpha(ligne[x]));
    }
    for (int passe = 0; passe < 3; ++passe) {
        moyenneGlissante(alpha, tampon, largeur, hauteur, rayon, true);
        moyenneGlissante(tampon, alpha, largeur, hauteur, rayon, false);
    }
    for (int y = 0; y < hauteur; ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x)
            ligne[x] = qRgba(0, 0, 0, qBound(0, qRound(alpha[size_t(y) * size_t(largeur) + size_t(x)]), 255));
    }
}

} // namespace

OmbreDeBoite::OmbreDeBoite(qreal rayonCoins, QObject *parent) : QGraphicsEffect(parent), m_rayonCoins(rayonCoins)
{
}

QRectF OmbreDeBoite::boundingRectFor(const QRectF &rect) const
{
    return rect.united(rect.translated(0, decalage).adjusted(-flou, -flou, flou, flou));
}

void OmbreDeBoite::draw(QPainter *peintre)
{
    // Through a pixmap, as Qt's own shadow does: the widget alone, without a window background.
    QPoint origine;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &origine, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    const QSizeF taille = source.deviceIndependentSize();
    const qreal ratio = source.devicePixelRatio();
    if (m_ombre.isNull() || m_taille != taille || m_ratio != ratio) {
        m_ombre = ombre(taille, ratio);
        m_taille = taille;
        m_ratio = ratio;
    }
    peintre->drawImage(QPointF(origine) - QPointF(flou, flou - decalage), m_ombre);
    peintre->drawPixmap(origine, source);
}

// Blurred as Qt's own drop shadow blurs a radius of 12: three box blurs of radius 3 (a quarter of
// it) come within two levels in 255 of it on average.
QImage OmbreDeBoite::ombre(const QSizeF &taille, qreal ratio) const
{
    const QSize pixels = ((taille + QSizeF(2 * flou, 2 * flou)) * ratio).toSize();
    QImage forme(pixels, QImage::Format_ARGB32_Premultiplied);
    forme.setDevicePixelRatio(ratio);
    forme.fill(Qt::transparent);
    {
        QPainter peintre(&forme);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(Qt::black);
        peintre.drawRoundedRect(QRectF(QPointF(flou, flou), taille), m_rayonCoins, m_rayonCoins);
    }
    flouterAlpha(forme, std::max(1, qRound(flou / 4.0 * ratio)));
    QPainter teinte(&forme);
    teinte.setCompositionMode(QPainter::CompositionMode_SourceIn);
    teinte.fillRect(QRectF(QPointF(0, 0), QSizeF(pixels) / ratio), avecAlpha(0xFF000000, 0.45));
    return forme;
}
