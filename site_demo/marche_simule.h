#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// One instrument as the market shows it at a moment.
struct Cote
{
    std::string symbole;
    std::string nom;
    std::string secteur;
    double prix;
    double ouverture;                  // the day's opening price
    std::optional<double> variation;   // percent since the opening; absent for a new listing
};

// The simulated market: a dozen instruments whose prices move a little at each look.
// Each moving instrument wanders inside its own band of daily variation, so the market always
// shows rises, falls and a flat line, whatever the number of requests. Safe across threads.
class MarcheSimule
{
public:
    explicit MarcheSimule(std::uint32_t graine);

    // Moves every moving price one small step, then gives the quotes.
    std::vector<Cote> avancer();
    // The quotes as they stand, without moving them.
    std::vector<Cote> cotes() const;

private:
    enum class Regime { mobile, suspendu, nouveau };
    struct Instrument
    {
        std::string symbole;
        std::string nom;
        std::string secteur;
        double ouverture;
        double variationMin;
        double variationMax;
        Regime regime;
        double variation;   // current, percent
    };

    Cote coteDe(const Instrument &instrument) const;

    mutable std::mutex m_verrou;
    std::mt19937 m_alea;
    std::vector<Instrument> m_instruments;
};

} // namespace site
