/*
 * Simulates share prices as random walks of the day's variation, in percent. avancer() moves the
 * instruments that are not suspended and cotes() only reads; both build their quotes with
 * coteDe(). The generator and the instruments are shared between callers, so both methods hold
 * m_verrou throughout. Prices are not stored: they are derived from the opening price and the
 * current variation.
 */
#include "marche_simule.h"

#include <algorithm>
#include <cmath>

namespace site {

namespace {

constexpr double pas = 0.18;   // standard deviation of one step, in percentage points

double auCentime(double valeur)
{
    return std::round(valeur * 100.0) / 100.0;
}

// Keeps a random walk inside [bas, haut] by folding it back at the edges.
double replier(double valeur, double bas, double haut)
{
    // An overshoot is reflected: with a top of 2.8, 2.9 becomes 2.7. The loop is bounded, and the
    // clamp below covers a value still outside after four folds.
    for (int i = 0; i < 4 && (valeur < bas || valeur > haut); ++i)
        valeur = valeur < bas ? 2 * bas - valeur : 2 * haut - valeur;
    return std::clamp(valeur, bas, haut);
}

} // namespace

MarcheSimule::MarcheSimule(std::uint32_t graine) : m_alea(graine)
{
    // A moving instrument starts in the middle of its band: 0.4 to 2.8 starts at 1.6 percent.
    const auto mobile = [](std::string symbole, std::string nom, std::string secteur, double ouverture,
                           double bas, double haut) {
        return Instrument{std::move(symbole), std::move(nom), std::move(secteur), ouverture, bas, haut,
                          Regime::mobile, (bas + haut) / 2};
    };
    m_instruments = {
        mobile("VLM", "Velmarin Énergies", "Énergie", 64.10, 0.4, 2.8),
        mobile("ORB", "Orbital Technologies", "Technologie", 1184.20, 1.0, 4.5),
        mobile("SAN", "Santéa", "Santé", 88.30, -2.5, -0.3),
        mobile("BQF", "Banque du Fleuve", "Finance", 51.70, -1.2, 1.2),
        mobile("AGR", "Agrilia", "Agroalimentaire", 17.45, 0.1, 1.6),
        mobile("NAV", "Navalis", "Transport maritime", 28.45, -3.8, -0.8),
        mobile("LUD", "Ludora", "Jeux vidéo", 26.80, 0.5, 5.0),
        mobile("IMM", "Pierre & Toit", "Immobilier", 142.00, -0.9, -0.1),
        mobile("TEL", "Télécom Horizon", "Télécommunications", 9.82, -0.6, 0.8),
        mobile("MIN", "Minéraux du Sud", "Matières premières", 305.60, -5.0, -1.5),
        {"OBL", "Obligation Verte 2030", "Obligations", 100.00, 0, 0, Regime::suspendu, 0},
        {"NEO", "Néolithe Robotique", "Robotique", 12.00, -6.0, 6.0, Regime::nouveau, 0},
    };
}

std::vector<Cote> MarcheSimule::avancer()
{
    std::lock_guard verrou(m_verrou);
    std::normal_distribution<double> saut(0.0, pas);
    std::vector<Cote> resultat;
    for (Instrument &instrument : m_instruments) {
        // A suspended instrument keeps its variation of 0, so its price stays at the opening
        // price.
        if (instrument.regime != Regime::suspendu)
            instrument.variation = replier(instrument.variation + saut(m_alea), instrument.variationMin,
                                           instrument.variationMax);
        resultat.push_back(coteDe(instrument));
    }
    return resultat;
}

std::vector<Cote> MarcheSimule::cotes() const
{
    std::lock_guard verrou(m_verrou);
    std::vector<Cote> resultat;
    for (const Instrument &instrument : m_instruments)
        resultat.push_back(coteDe(instrument));
    return resultat;
}

Cote MarcheSimule::coteDe(const Instrument &instrument) const
{
    // The price is rounded first and the percentage computed from it, so the two agree as shown.
    // For an opening of 64.10 and a variation of 1.6: 65.1256 becomes 65.13, which is shown as
    // 1.61 percent.
    const double prix = auCentime(instrument.ouverture * (1 + instrument.variation / 100));
    std::optional<double> variation;
    // A new listing moves like the others, but its quote carries no percentage.
    if (instrument.regime != Regime::nouveau)
        variation = auCentime((prix / instrument.ouverture - 1) * 100);
    return {instrument.symbole, instrument.nom, instrument.secteur, prix, instrument.ouverture, variation};
}

} // namespace site
