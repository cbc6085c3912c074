// The card and the tube: what one painting costs, and proof that the guilloche path is built
// once for the whole process rather than at each painting.
#include "carte/carte_bancaire.h"
#include "carte/tube.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

namespace {

CarteBancaire carteComplete()
{
    CarteBancaire carte;
    carte.id = QStringLiteral("VLM-0042-7788");
    carte.numeroMasque = QStringLiteral("•••• •••• •••• 4821");
    carte.titulaire = QStringLiteral("Léa Dupré");
    carte.gamme = QStringLiteral("gold");
    carte.expiration = QStringLiteral("09/28");
    carte.couleur = QStringLiteral("#12AB34");
    carte.sansContact = true;
    return carte;
}

void peindreALargeur(benchmark::State &etat, int largeur)
{
    const CarteBancaire carte = carteComplete();
    const QSizeF taille(largeur, largeur * PeintreCarte::hauteurDessin / PeintreCarte::largeurDessin);
    QImage image(taille.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : etat) {
        image.fill(Qt::transparent);
        QPainter canvas(&image);
        peindreCarte(canvas, carte, taille);
    }
    // Stays at 1 however many paintings ran: the path is never rebuilt.
    etat.counters["constructions_guillochis"] = constructionsDuGuillochis();
}

void BM_CarteEntiere_1011(benchmark::State &etat)
{
    peindreALargeur(etat, 1011);
}
BENCHMARK(BM_CarteEntiere_1011)->Unit(benchmark::kMillisecond);

void BM_CarteEntiere_344(benchmark::State &etat)
{
    peindreALargeur(etat, 344);
}
BENCHMARK(BM_CarteEntiere_344)->Unit(benchmark::kMillisecond);

// What reaching the shared path costs on every painting after the first one.
void BM_CheminGuillochis_Partage(benchmark::State &etat)
{
    const int avant = constructionsDuGuillochis();
    for (auto _ : etat)
        benchmark::DoNotOptimize(&cheminGuillochis());
    etat.counters["constructions_pendant"] = constructionsDuGuillochis() - avant;
}
BENCHMARK(BM_CheminGuillochis_Partage);

// What rebuilding the path at every painting would cost: a copy of the same 667 pieces.
void BM_CheminGuillochis_SiReconstruit(benchmark::State &etat)
{
    const QPainterPath &modele = cheminGuillochis();
    for (auto _ : etat) {
        QPainterPath chemin;
        for (int i = 0; i < modele.elementCount(); ++i) {
            const QPainterPath::Element e = modele.elementAt(i);
            if (e.isMoveTo())
                chemin.moveTo(e);
            else if (e.isLineTo())
                chemin.lineTo(e);
            else if (e.isCurveTo()) {
                chemin.cubicTo(e, modele.elementAt(i + 1), modele.elementAt(i + 2));
                i += 2;
            }
        }
        benchmark::DoNotOptimize(chemin);
    }
}
BENCHMARK(BM_CheminGuillochis_SiReconstruit)->Unit(benchmark::kMicrosecond);

void BM_Tube(benchmark::State &etat)
{
    const QSizeF taille(TubeQuiSeVide::largeur, TubeQuiSeVide::hauteur);
    QImage image(taille.toSize(), QImage::Format_ARGB32_Premultiplied);
    double niveau = 1.0;
    for (auto _ : etat) {
        image.fill(Qt::transparent);
        QPainter canvas(&image);
        PeintreTube(niveau).peindre(canvas, taille);
        niveau = niveau <= 0 ? 1.0 : niveau - 1.0 / 600;
    }
}
BENCHMARK(BM_Tube)->Unit(benchmark::kMicrosecond);

} // namespace
