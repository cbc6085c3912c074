#include "secrets/ecrasement.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The allocation of a container's data: from the room left before its elements to the end of
// its capacity. Empty when the data is static (no header), or shared with another container unless
// the sharers are to be scrubbed too.
template<typename Donnees>
std::pair<void *, qsizetype> allocation(Donnees &donnees, bool partageCompris)
{
    using Element = std::remove_pointer_t<decltype(donnees.data())>;
    if (donnees.d_ptr() == nullptr || (!partageCompris && donnees.needsDetach()))
        return {nullptr, 0};
    Element *debut = donnees.data() - donnees.freeSpaceAtBegin();
    const qsizetype elements = donnees.freeSpaceAtBegin() + donnees.size + donnees.freeSpaceAtEnd();
    return {debut, elements * qsizetype(sizeof(Element))};
}

template<typename Conteneur>
bool ecraserAllocation(Conteneur &conteneur, bool partageCompris)
{
    const auto [debut, taille] = allocation(conteneur.data_ptr(), partageCompris);
    if (!debut)
        return false;
    ecraserMemoire(debut, taille);
    return true;
}

} // namespace

void ecraserMemoire(void *debut, qsizetype taille)
{
    volatile unsigned char *octet = static_cast<unsigned char *>(debut);
    for (qsizetype i = 0; i < taille; ++i)
        octet[i] = 0;
}

bool ecraserSiSeulProprietaire(QByteArray &octets)
{
    return ecraserAllocation(octets, false);
}

bool ecraserSiSeulProprietaire(QString &texte)
{
    return ecraserAllocation(texte, false);
}

void ecraserTexteEtSesCopies(QString &texte)
{
    ecraserAllocation(texte, true);
    texte = QString();
}

void ecraserOctets(QByteArray &octets)
{
    ecraserSiSeulProprietaire(octets);
    octets = QByteArray();
}

void ecraserTexte(QString &texte)
{
    ecraserSiSeulProprietaire(texte);
    texte = QString();
}

void agrandirSansTrace(QByteArray &octets, qsizetype capacite)
{
    if (octets.capacity() >= capacite && !octets.data_ptr().needsDetach())
        return;
    QByteArray plusGrand;
    plusGrand.reserve(std::max(capacite, octets.size()));
    plusGrand.append(octets.constData(), octets.size()); // within the reserved room: no reallocation
    ecraserOctets(octets);
    octets = std::move(plusGrand);
}
