#include "commun/theme.h"
#include "commun/theme_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

namespace {
QString familleIcones;
}

void chargerPolices()
{
    if (!familleIcones.isEmpty())
        return;
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/polices/MaterialIcons-Regular.ttf"));
    const QStringList familles = QFontDatabase::applicationFontFamilies(id);
    familleIcones = familles.isEmpty() ? QStringLiteral("Material Icons") : familles.first();
    // The design names Windows families; where one is missing pick an equivalent on purpose: DejaVu
    // first (Linux, and Wine, which shows the machine's fonts), then a family every Windows has. Georgia
    // maps to the condensed serif: the regular one is too wide for the card's bank name line.
    const struct { const char *voulue; QStringList remplacantes; } substitutions[] = {
        {"Segoe UI", {QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma"), QStringLiteral("Arial")}},
        {"Georgia", {QStringLiteral("DejaVu Serif Condensed"), QStringLiteral("DejaVu Serif"),
                     QStringLiteral("Times New Roman")}},
        {"Consolas", {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier New")}}};
    for (const auto &s : substitutions) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(s.voulue)))
            QFont::insertSubstitutions(QString::fromLatin1(s.voulue), s.remplacantes);
    }
}

QFont policeIcones(qreal taillePixels)
{
    chargerPolices();
    QFont police(familleIcones);
    police.setPixelSize(qRound(taillePixels));
    police.setStyleStrategy(QFont::PreferAntialias);
    return police;
}

QFont policeTexte(qreal taillePixels, int poids, qreal espacement, const QString &famille)
{
    chargerPolices();
    QFont police(famille);
    // Qt's font engines lay text out at whole pixel sizes only (13.5 would become 14 anyway,
    // even through a point size); round here so every platform gives the same result.
    police.setPixelSize(qMax(1, qRound(taillePixels)));
    police.setWeight(QFont::Weight(poids));
    if (espacement != 0)
        police.setLetterSpacing(QFont::AbsoluteSpacing, espacement);
    police.setStyleStrategy(QFont::PreferAntialias);
    return police;
}

namespace {

// Paints the glyph at the size asked for instead of scaling a pixmap drawn once.
class MoteurIconePolice : public QIconEngine
{
public:
    MoteurIconePolice(QString nom, QRgb couleur) : m_nom(std::move(nom)), m_couleur(couleur) {}

    void paint(QPainter *peintre, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        peintre->save();
        peintre->setRenderHint(QPainter::TextAntialiasing);
        peintre->setFont(policeIcones(qMin(rect.width(), rect.height())));
        peintre->setPen(mode == QIcon::Disabled ? avecAlpha(m_couleur, 0.38) : QColor::fromRgba(m_couleur));
        peintre->drawText(rect, Qt::AlignCenter, m_nom);
        peintre->restore();
    }

    QPixmap pixmap(const QSize &taille, QIcon::Mode mode, QIcon::State etat) override
    {
        return scaledPixmap(taille, mode, etat, 1.0);
    }

    // QIcon passes the size already in device pixels; the glyph is drawn at that size.
    QPixmap scaledPixmap(const QSize &taille, QIcon::Mode mode, QIcon::State etat, qreal echelle) override
    {
        QPixmap image(taille);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        paint(&peintre, QRect(QPoint(0, 0), taille), mode, etat);
        peintre.end();
        image.setDevicePixelRatio(echelle);
        return image;
    }

    QSize actualSize(const QSize &taille, QIcon::Mode, QIcon::State) override { return taille; }
    QIconEngine *clone() const override { return new MoteurIconePolice(m_nom, m_couleur); }
    QString key() const override { return QStringLiteral("velmarin-police-icones"); }

private:
    QString m_nom;
    QRgb m_couleur;
};

QPalette paletteVelmarin()
{
    const QColor texte = QColor::fromRgba(Palette::blancCasse);
    const QColor texteInactif = avecAlpha(Palette::blancCasse, 0.38);
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgba(Palette::marineProfond));
    p.setColor(QPalette::WindowText, texte);
    // Scroll areas and lists paint Base: they melt into the window; fields have their own fill.
    p.setColor(QPalette::Base, QColor::fromRgba(Palette::marineProfond));
    p.setColor(QPalette::AlternateBase, QColor::fromRgba(Palette::marine));
    p.setColor(QPalette::Text, texte);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(Palette::grisBleuAttenue));
    p.setColor(QPalette::Button, QColor::fromRgba(Palette::marine));
    p.setColor(QPalette::ButtonText, texte);
    p.setColor(QPalette::BrightText, QColor::fromRgba(Palette::creme));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgba(Palette::marineClair));
    p.setColor(QPalette::ToolTipText, texte);
    p.setColor(QPalette::Highlight, QColor::fromRgba(Palette::or_));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(Palette::marineProfond));
    p.setColor(QPalette::Link, QColor::fromRgba(Palette::orClair));
    p.setColor(QPalette::LinkVisited, QColor::fromRgba(Palette::orClair));
    p.setColor(QPalette::Light, QColor::fromRgba(Palette::marineClair));
    p.setColor(QPalette::Midlight, QColor::fromRgba(Palette::marineClair));
    p.setColor(QPalette::Mid, QColor::fromRgba(Palette::marine));
    p.setColor(QPalette::Dark, QColor::fromRgba(Palette::marineProfond));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, texteInactif);
    return p;
}

} // namespace

QIcon iconePolice(const QString &nom, QRgb couleur)
{
    return QIcon(new MoteurIconePolice(nom, couleur));
}

QString couleurCss(QRgb couleur)
{
    return QLatin1Char('#') + QStringLiteral("%1").arg(couleur, 8, 16, QLatin1Char('0')).toUpper();
}

ThemeVelmarin themeVelmarin()
{
    return ThemeVelmarin{
        .palette = paletteVelmarin(),
        .police = policeTexte(14),
        .policeBoutons = policeTexte(14, 500),
        .feuilleDeStyle = feuilleDeStyleVelmarin(),
    };
}

void ThemeVelmarin::appliquer(QApplication &application) const
{
    application.setStyle(creerStyleVelmarin());
    application.setPalette(palette);
    application.setFont(police);
    application.setFont(policeBoutons, "QAbstractButton");
    application.setStyleSheet(feuilleDeStyle);
}

void repolir(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
