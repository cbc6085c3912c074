/*
 * Turns a text into a Json value by recursive descent, in one pass without backtracking.
 * Json::lire() builds a Lecteur, whose document() reads one value through lireValeur(), which
 * picks a reader from the next character; objects and arrays call it again for their contents. The
 * readers share the position m_pos, and a failure in one of them comes back as nullopt through its
 * callers, so no partial value is returned.
 */
#include "json_site.h"

#include <charconv>
#include <cmath>

namespace site {

namespace {

// Bodies come from anyone who can reach the port: bound the recursion.
constexpr int profondeurMax = 32;

// Encodes one code point in one to four bytes, six bits per continuation byte. U+00E9 gives 0xC0 |
// 3 = 0xC3, then 0x80 | 0x29 = 0xA9. Surrogates and values above 0x10FFFF are not checked here:
// lireEchappement() has already excluded them.
void ajouterUtf8(std::string &sortie, std::uint32_t point)
{
    if (point < 0x80) {
        sortie += static_cast<char>(point);
    } else if (point < 0x800) {
        sortie += static_cast<char>(0xC0 | (point >> 6));
        sortie += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        sortie += static_cast<char>(0xE0 | (point >> 12));
        sortie += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        sortie += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        sortie += static_cast<char>(0xF0 | (point >> 18));
        sortie += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        sortie += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        sortie += static_cast<char>(0x80 | (point & 0x3F));
    }
}

// Holds only a view of the text, so the text must outlive the reader. m_pos never passes the end,
// which the subtractions from m_texte.size() rely on.
class Lecteur
{
public:
    explicit Lecteur(std::string_view texte) : m_texte(texte) {}

    std::optional<Json> document()
    {
        auto valeur = lireValeur(0);
        blancs();
        // Anything but blanks after the value refuses the whole text: "1 2" is not read as 1.
        if (!valeur || m_pos != m_texte.size())
            return std::nullopt;
        return valeur;
    }

private:
    bool fini() const { return m_pos >= m_texte.size(); }
    char courant() const { return m_texte[m_pos]; }

    void blancs()
    {
        while (!fini() && (courant() == ' ' || courant() == '\t' || courant() == '\n' || courant() == '\r'))
            ++m_pos;
    }

    // Moves m_pos only on a match. substr() shortens itself near the end, so a cut word such as
    // "tru" simply compares unequal. What follows the word is left to the caller: in "truex" the x
    // is refused where a separator or the end is expected.
    bool mot(std::string_view attendu)
    {
        if (m_texte.substr(m_pos, attendu.size()) != attendu)
            return false;
        m_pos += attendu.size();
        return true;
    }

    // The depth counts the containers around the value: one inside 32 of them is read, one inside
    // 33 is refused.
    std::optional<Json> lireValeur(int profondeur)
    {
        blancs();
        if (fini() || profondeur > profondeurMax)
            return std::nullopt;
        switch (courant()) {
        case '{': return lireObjet(profondeur + 1);
        case '[': return lireTableau(profondeur + 1);
        case '"': {
            auto texte = lireTexte();
            return texte ? std::optional<Json>(Json(std::move(*texte))) : std::nullopt;
        }
        case 't': return mot("true") ? std::optional<Json>(Json(true)) : std::nullopt;
        case 'f': return mot("false") ? std::optional<Json>(Json(false)) : std::nullopt;
        case 'n': return mot("null") ? std::optional<Json>(Json(nullptr)) : std::nullopt;
        default: return lireNombre();
        }
    }

    // Expects m_pos on the opening brace. After a comma the loop requires a quoted name again, so
    // {"a":1,} is refused.
    std::optional<Json> lireObjet(int profondeur)
    {
        ++m_pos;
        Json objet{Json::Objet{}};
        blancs();
        if (!fini() && courant() == '}') {
            ++m_pos;
            return objet;
        }
        for (;;) {
            blancs();
            if (fini() || courant() != '"')
                return std::nullopt;
            auto nom = lireTexte();
            blancs();
            if (!nom || fini() || courant() != ':')
                return std::nullopt;
            ++m_pos;
            auto valeur = lireValeur(profondeur);
            if (!valeur)
                return std::nullopt;
            // With a repeated name the last value wins but keeps the first one's place:
            // {"a":1,"b":2,"a":3} gives a = 3, then b = 2.
            objet.poser(std::move(*nom), std::move(*valeur));
            blancs();
            if (fini())
                return std::nullopt;
            if (courant() == '}') {
                ++m_pos;
                return objet;
            }
            if (courant() != ',')
                return std::nullopt;
            ++m_pos;
        }
    }

    // Same shape as lireObjet(). In [1,] the closing bracket reaches lireNombre(), which finds no
    // digit and refuses.
    std::optional<Json> lireTableau(int profondeur)
    {
        ++m_pos;
        Json::Tableau elements;
        blancs();
        if (!fini() && courant() == ']') {
            ++m_pos;
            return Json(std::move(elements));
        }
        for (;;) {
            auto valeur = lireValeur(profondeur);
            if (!valeur)
                return std::nullopt;
            elements.push_back(std::move(*valeur));
            blancs();
            if (fini())
                return std::nullopt;
            if (courant() == ']') {
                ++m_pos;
                return Json(std::move(elements));
            }
            if (courant() != ',')
                return std::nullopt;
            ++m_pos;
        }
    }

    // Walks the JSON number grammar by hand before converting, because from_chars alone would also
    // accept forms such as "01", "1." or "inf".
    std::optional<Json> lireNombre()
    {
        const std::size_t debut = m_pos;
        auto chiffres = [this] {
            const std::size_t avant = m_pos;
            while (!fini() && courant() >= '0' && courant() <= '9')
                ++m_pos;
            return m_pos - avant;
        };
        if (!fini() && courant() == '-')
            ++m_pos;
        if (fini())
            return std::nullopt;
        // A leading zero stands alone: "01" stops after the 0, and the caller then refuses the 1.
        if (courant() == '0')
            ++m_pos;
        else if (chiffres() == 0)
            return std::nullopt;
        if (!fini() && courant() == '.') {
            ++m_pos;
            if (chiffres() == 0)
                return std::nullopt;
        }
        if (!fini() && (courant() == 'e' || courant() == 'E')) {
            ++m_pos;
            if (!fini() && (courant() == '+' || courant() == '-'))
                ++m_pos;
            if (chiffres() == 0)
                return std::nullopt;
        }
        double valeur = 0;
        const char *premier = m_texte.data() + debut;
        const auto [fin, erreur] = std::from_chars(premier, m_texte.data() + m_pos, valeur);
        // Refuses a number outside the range of double, such as 1e999, instead of letting an
        // infinity in.
        if (erreur != std::errc() || fin != m_texte.data() + m_pos || !std::isfinite(valeur))
            return std::nullopt;
        return Json(valeur);
    }

    // Reads exactly four hex digits. For "12G4" from_chars succeeds but stops at the G, hence the
    // test on fin; an unsigned target also rules out a sign.
    std::optional<std::uint32_t> lireHex4()
    {
        if (m_texte.size() - m_pos < 4)
            return std::nullopt;
        std::uint32_t point = 0;
        const auto [fin, erreur] = std::from_chars(m_texte.data() + m_pos, m_texte.data() + m_pos + 4, point, 16);
        if (erreur != std::errc() || fin != m_texte.data() + m_pos + 4)
            return std::nullopt;
        m_pos += 4;
        return point;
    }

    // One escape after the backslash; surrogates must come in valid pairs.
    bool lireEchappement(std::string &sortie)
    {
        if (fini())
            return false;
        const char c = courant();
        ++m_pos;
        switch (c) {
        case '"': sortie += '"'; return true;
        case '\\': sortie += '\\'; return true;
        case '/': sortie += '/'; return true;
        case 'b': sortie += '\b'; return true;
        case 'f': sortie += '\f'; return true;
        case 'n': sortie += '\n'; return true;
        case 'r': sortie += '\r'; return true;
        case 't': sortie += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        // A low surrogate may only come second, so one found here is refused.
        auto point = lireHex4();
        if (!point || (*point >= 0xDC00 && *point <= 0xDFFF))
            return false;
        if (*point >= 0xD800 && *point <= 0xDBFF) {
            if (!mot("\\u"))
                return false;
            auto bas = lireHex4();
            if (!bas || *bas < 0xDC00 || *bas > 0xDFFF)
                return false;
            *point = 0x10000 + ((*point - 0xD800) << 10) + (*bas - 0xDC00);
        }
        ajouterUtf8(sortie, *point);
        return true;
    }

    // Copies one well-formed UTF-8 sequence (no overlongs, no surrogates).
    bool lireUtf8(std::string &sortie)
    {
        const auto octet = [this](std::size_t i) { return static_cast<unsigned char>(m_texte[m_pos + i]); };
        const unsigned char c = octet(0);
        std::size_t longueur = 0;
        std::uint32_t point = 0;
        // The first byte fixes the length. 0xC0 and 0xC1 could only start overlong forms, 0xF5 and
        // above would exceed 0x10FFFF, and a stray continuation byte also falls to the last
        // branch.
        if (c >= 0xC2 && c <= 0xDF) { longueur = 2; point = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { longueur = 3; point = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { longueur = 4; point = c & 0x07; }
        else return false;
        if (m_texte.size() - m_pos < longueur)
            return false;
        for (std::size_t i = 1; i < longueur; ++i) {
            if ((octet(i) & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (octet(i) & 0x3F);
        }
        // The smallest point that needs this length. E0 80 80 decodes to 0, below 0x800, so it is
        // refused as overlong; ED A0 80 decodes to the surrogate 0xD800 and is refused too.
        const std::uint32_t minimum = longueur == 2 ? 0x80 : longueur == 3 ? 0x800 : 0x10000;
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        sortie.append(m_texte.substr(m_pos, longueur));
        m_pos += longueur;
        return true;
    }

    // Expects m_pos on the opening quote and leaves it after the closing one. The result is
    // decoded and owns its bytes; reaching the end without a closing quote is a failure.
    std::optional<std::string> lireTexte()
    {
        ++m_pos;
        std::string sortie;
        while (!fini()) {
            const auto c = static_cast<unsigned char>(courant());
            if (c == '"') {
                ++m_pos;
                return sortie;
            }
            // JSON requires control characters to be escaped, so a raw line break inside a string
            // is refused.
            if (c < 0x20)
                return std::nullopt;
            if (c == '\\') {
                ++m_pos;
                if (!lireEchappement(sortie))
                    return std::nullopt;
            } else if (c < 0x80) {
                sortie += static_cast<char>(c);
                ++m_pos;
            } else if (!lireUtf8(sortie)) {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::string_view m_texte;
    std::size_t m_pos = 0;
};

} // namespace

std::optional<Json> Json::lire(std::string_view texte)
{
    return Lecteur(texte).document();
}

} // namespace site
