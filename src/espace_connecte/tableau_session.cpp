/*
 * Turns the dashboard JSON of the session tab into a freshly built column of widgets.
 * construireTableauSession reads the figures through tolerant readers, so an absent or unreadable
 * number becomes 0 instead of an error, then stacks the blocks from top to bottom. The open
 * positions go through listeDeCartes to ajouterPositions, which makes one LignePosition card per
 * object, or a message when there are none. Nothing is kept between calls: new data means building
 * another column.
 */
#include "espace_connecte/tableau_session.h"

#include "commun/elements_communs.h"
#include "espace_connecte/montants.h"
#include "espace_connecte/page_onglet.h"
#include "json/lecteurs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The first member when it is given and not null, else the second one.
QJsonValue premierDonne(const QJsonObject &objet, QStringView premier, QStringView second)
{
    // A missing key reads as Undefined. The test is on presence, not on readability: an empty
    // string or a 0 under the first key is kept and hides the second one.
    const QJsonValue valeur = objet.value(premier);
    return valeur.isUndefined() || valeur.isNull() ? objet.value(second) : valeur;
}

QLayout *paire(QWidget *gauche, QWidget *droite)
{
    // The layout is created without a parent; the addLayout call that receives it takes ownership.
    // The equal stretch factors share the spare width evenly between the two widgets.
    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(10);
    ligne->addWidget(gauche, 1);
    ligne->addWidget(droite, 1);
    return ligne;
}

void ajouterPositions(QVBoxLayout *pile, const QList<QJsonObject> &positions, const QString &devise)
{
    if (positions.isEmpty()) {
        pile->addSpacing(14);
        pile->addWidget(libelleNomme(
            QStringLiteral("aucunePosition"),
            QStringLiteral("Aucune position ouverte. Les ordres se passent sur le site : l’écran large et le "
                           "clavier rendent la saisie sûre."),
            {.taille = 13.5, .couleur = Palette::grisBleu, .hauteurLigne = 1.5}));
        pile->addSpacing(14);
        return;
    }
    for (qsizetype i = 0; i < positions.size(); ++i) {
        // The gap goes before each card but the first, so three cards get two gaps and none trails
        // after the last.
        if (i > 0)
            pile->addSpacing(8);
        pile->addWidget(new LignePosition(positions.at(i), devise));
    }
}

} // namespace

LignePosition::LignePosition(const QJsonObject &position, const QString &devise, QWidget *parent)
    : QWidget(parent)
{
    const QString symbole = json::texteAffiche(position.value(u"symbole")).value_or(QStringLiteral("—"));
    // The name falls back on the symbol, itself already replaced by a dash when absent, null or
    // blank: with neither, the card still has a title.
    const QString nom = json::texteAffiche(position.value(u"nom")).value_or(symbole);
    const double parts = json::decimal(premierDonne(position, u"quantite", u"quantite_totale"));
    const double valeur = json::decimal(premierDonne(position, u"valeur", u"valeur_position"));
    // Kept as raw JSON because decimal() would turn an absent value into 0, which could no longer
    // be told from a real gain of zero.
    const QJsonValue latente = position.value(u"plus_value_latente");

    auto *carte = nouvelleCarte(this);
    auto *ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(14, 12, 14, 12);
    ligne->setSpacing(12);
    auto *gauche = new QVBoxLayout;
    gauche->setSpacing(0);
    gauche->addWidget(libelleNomme(QStringLiteral("titrePosition"), nom, {.taille = 15, .poids = 600}));
    gauche->addSpacing(2);
    const QString pluriel = std::abs(parts) > 1 ? QStringLiteral("s") : QString();
    gauche->addWidget(libelleNomme(QStringLiteral("lignePosition"),
                                   symbole + QStringLiteral(" · ") + quantite(parts) + QStringLiteral(" part") + pluriel,
                                   {.taille = 12, .couleur = Palette::grisBleu}));
    ligne->addLayout(gauche, 1);

    auto *droite = new QVBoxLayout;
    droite->setSpacing(0);
    droite->addWidget(libelleChiffre(QStringLiteral("valeurPosition"), montant(devise, valeur),
                                     {.taille = 15, .poids = 700, .alignement = Qt::AlignRight}),
                      0, Qt::AlignRight);
    if (!latente.isUndefined() && !latente.isNull()) {
        const double gain = json::decimal(latente);
        // A gain carries no "+": only a loss is marked, by the amount format's own minus.
        droite->addWidget(libelleChiffre(QStringLiteral("plusValuePosition"), montant(devise, gain),
                                         {.taille = 12.5, .couleur = gain >= 0 ? vertGain : Palette::rouge,
                                          .alignement = Qt::AlignRight}),
                          0, Qt::AlignRight);
    }
    // Takes up the spare height, keeping the amounts at the top when the left side is taller.
    droite->addStretch(1);
    ligne->addLayout(droite);

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(carte);
}

QWidget *construireTableauSession(const QJsonObject &bord, const QString &devise)
{
    // Captures bord by reference, which is fine as long as the lambda is not kept beyond this
    // call.
    const auto nombre = [&bord](QStringView cle) { return json::decimal(bord.value(cle)); };
    const double capitaux = nombre(u"capitaux");
    const double capitalMax = nombre(u"capital_max");

    QVBoxLayout *pile = nullptr;
    QWidget *colonne = nouvelleColonne(&pile);
    colonne->setObjectName(QStringLiteral("colonneSession"));
    pile->addWidget(new GrandChiffre(QStringLiteral("Capitaux propres"), capitaux, devise));
    pile->addSpacing(12);
    // du_jour is a ratio, multiplied by the equity to get an amount: 0.02 on 10000 shows 200. The
    // overall result is a difference instead, 12000 now against 10000 at the start giving 2000,
    // while its ratio is read from bord, not computed here.
    pile->addLayout(paire(new Chiffre(QStringLiteral("Aujourd’hui"), nombre(u"du_jour") * capitaux, devise,
                                      nombre(u"du_jour")),
                          new Chiffre(QStringLiteral("Depuis le début"), capitaux - nombre(u"capital_depart"), devise,
                                      nombre(u"performance_relative"))));
    pile->addSpacing(10);
    pile->addLayout(paire(new Chiffre(QStringLiteral("Liquidités"), nombre(u"liquidites"), devise, std::nullopt),
                          new Chiffre(QStringLiteral("Valeur des positions"), nombre(u"valeur_positions"), devise,
                                      std::nullopt)));
    pile->addSpacing(18);
    // An absent or null capital_max reads as 0 and leaves the bar out; the spacings on both sides
    // stay, making a single gap of 36 pixels.
    if (capitalMax > 0)
        pile->addWidget(new BarreDuMillion(capitaux, capitalMax, devise));
    pile->addSpacing(18);
    pile->addWidget(new TitreSection(QStringLiteral("Mes positions")));
    // Array elements that are not objects are dropped first, so a list holding nothing else shows
    // the empty message.
    ajouterPositions(pile, json::listeDeCartes(bord.value(u"positions")), devise);
    pile->addSpacing(20);
    pile->addWidget(new TitreSection(QStringLiteral("Frais et impôts")));
    pile->addWidget(new LigneSimple(QStringLiteral("Commissions payées"), montant(devise, nombre(u"frais_payes"))));
    pile->addWidget(new LigneSimple(QStringLiteral("Impôts simulés payés"), montant(devise, nombre(u"impots_payes"))));
    pile->addSpacing(6);
    pile->addWidget(libelleNomme(
        QStringLiteral("avisSimulation"),
        QStringLiteral("Les impôts et les commissions sont SIMULÉS. Aucun euro réel n’est prélevé, et rien de ce qui "
                       "est affiché ici n’a de valeur hors du jeu."),
        {.taille = 12, .couleur = Palette::grisBleuAttenue, .hauteurLigne = 1.5}));
    // Absorbs the height left over in a tall window, so the blocks stay packed at the top.
    pile->addStretch(1);
    return colonne;
}
