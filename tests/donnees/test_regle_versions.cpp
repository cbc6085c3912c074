/*
 * Checks the update rule without a window or a network: version texts are read into three numbers,
 * compared with the installed version, and whole server answers are turned into decisions. Each
 * check is a pair, a _data slot that fills a table and a slot that runs once per row on the values
 * it fetches. Expected decisions start from a few shared constants, and avec changes only the
 * fields a row is about. The stream operators and toString come first so that a failed comparison
 * can show its values in readable form.
 */
#include "donnees/regle_versions.h"

#include "json_tests.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Optionnel = std::optional<QString>;
using Numeros = std::optional<NumerosDeVersion>;

namespace QTest {
// Qt Test releases the returned text with delete[], so every path must return a qstrdup copy, not
// a pointer into a temporary. The specialisation has to stand before the first QCOMPARE on this
// type, or the generic version would already have been chosen.
template <> inline char *toString(const Numeros &numeros)
{
    // An empty optional must be caught here, since the line below dereferences it. {5, 0, 8}
    // prints as 5.0.8.
    if (!numeros)
        return qstrdup("(illisible)");
    return qstrdup(QByteArray::number((*numeros)[0]) + '.' + QByteArray::number((*numeros)[1]) + '.'
                   + QByteArray::number((*numeros)[2]));
}
} // namespace QTest

QDebug operator<<(QDebug flux, VerdictMiseAJour verdict)
{
    // There is no default case, so a compiler can warn when a verdict is added and not handled
    // here. The "?" after the switch serves values outside the enumeration.
    switch (verdict) {
    case VerdictMiseAJour::rien:
        return flux << "rien";
    case VerdictMiseAJour::proposer:
        return flux << "proposer";
    case VerdictMiseAJour::imposer:
        return flux << "imposer";
    }
    return flux << "?";
}

QDebug operator<<(QDebug flux, const DecisionMiseAJour &d)
{
    // One field per line makes the differing one easy to find when two long decisions are printed.
    // QDebug keeps the quotes around strings even with nospace, so stray blanks in a title or a
    // link remain visible.
    return flux.nospace() << "\n  verdict " << d.verdict << "\n  titre " << d.titre << "\n  message " << d.message
                          << "\n  motif " << d.motif << "\n  faille " << d.faillePermettrait << "\n  liens "
                          << d.lienAndroid << " " << d.lienWindows << " " << d.lienWeb << "\n  versions "
                          << d.versionServie << " " << d.versionMinimale << "\n  refus " << d.refus << "\n";
}

namespace {

// The texts are spelled out here and not shared with the rule, so a changed word on either side
// makes rows fail. They must stay above the decisions below: objects of one source file are
// initialised in order, and the decisions copy these strings.
const QString titreNecessaire = u"Mise à jour nécessaire"_s;
const QString titreAJour = u"À jour"_s;
const QString titreSecurite = u"Mise à jour de sécurité"_s;
const QString titreRecommandee = u"Mise à jour recommandée"_s;
const QString titreDisponible = u"Mise à jour disponible"_s;
const QString messageNecessaire =
    u"Cette version de l’application ne peut plus être utilisée. Une version corrigée est disponible."_s;
const QString messageSecurite = u"Une mise à jour de sécurité est disponible. Elle corrige un défaut qui peut "
                                "mettre vos données en danger."_s;
const QString messageDisponible = u"Une nouvelle version de VELMARIN est disponible."_s;

// Fields that are not named keep their defaults. A row that expects one of these constants as it
// stands therefore also checks that the rule filled in nothing else, such as a link or a refusal.
const DecisionMiseAJour aJour{.verdict = VerdictMiseAJour::rien, .titre = titreAJour, .message = QString()};
// Two constants impose the update: this one is expected when the installed version is below the
// minimum, securite when the announcement may close the session.
const DecisionMiseAJour necessaire{.verdict = VerdictMiseAJour::imposer, .titre = titreNecessaire,
                                   .message = messageNecessaire};
const DecisionMiseAJour disponible{.verdict = VerdictMiseAJour::proposer, .titre = titreDisponible,
                                   .message = messageDisponible};
// Differs from disponible by its title alone; verdict and message are the same. It is expected
// when the nature that counts is "securite" but nothing forces the update.
const DecisionMiseAJour recommandee{.verdict = VerdictMiseAJour::proposer, .titre = titreRecommandee,
                                    .message = messageDisponible};
const DecisionMiseAJour securite{.verdict = VerdictMiseAJour::imposer, .titre = titreSecurite,
                                 .message = messageSecurite};

// A base decision with some fields changed, so each row states only what it is about.
template <typename Modification>
DecisionMiseAJour avec(DecisionMiseAJour decision, Modification modifier)
{
    // The decision was received by value, so the change lands on a copy and the shared constants
    // stay intact for the following rows.
    modifier(decision);
    return decision;
}

} // namespace

// Qt Test finds these slots through the meta-object and pairs them by name: lecture_data runs
// first, then lecture once per row. Renaming one of a pair alone leaves the other without its
// table.
class TestRegleVersions : public QObject
{
    Q_OBJECT

private slots:
    void lecture_data();
    void lecture();
    void comparaison_data();
    void comparaison();
    void decision_data();
    void decision();
    void lien_data();
    void lien();
};

void TestRegleVersions::lecture_data()
{
    QTest::addColumn<Optionnel>("version");
    QTest::addColumn<Numeros>("attendu");

    QTest::newRow("simple") << Optionnel(u"5.0.8"_s) << Numeros({5, 0, 8});
    QTest::newRow("blancs autour") << Optionnel(u" \t6.0.0\n"_s) << Numeros({6, 0, 0});
    QTest::newRow("zeros de tete") << Optionnel(u"05.00.08"_s) << Numeros({5, 0, 8});
    // The last part has far more digits than a 64-bit number needs, yet its value is 8. A limit on
    // length instead of value would reject it.
    QTest::newRow("tres longs zeros de tete") << Optionnel(u"5.0.000000000000000000000000008"_s) << Numeros({5, 0, 8});
    // 9223372036854775807 is the largest signed 64-bit number and must still be read; the next row
    // is one higher and must give no result instead of wrapping to a negative number.
    QTest::newRow("plus grands nombres") << Optionnel(u"9223372036854775807.0.9223372036854775807"_s)
                                         << Numeros({9223372036854775807, 0, 9223372036854775807});
    QTest::newRow("au-dela de 64 bits") << Optionnel(u"5.0.9223372036854775808"_s) << Numeros();
    QTest::newRow("vingt chiffres") << Optionnel(u"99999999999999999999.0.0"_s) << Numeros();
    QTest::newRow("deux parties") << Optionnel(u"6.0"_s) << Numeros();
    QTest::newRow("quatre parties") << Optionnel(u"6.0.0.1"_s) << Numeros();
    QTest::newRow("lettre devant") << Optionnel(u"v6.0.0"_s) << Numeros();
    QTest::newRow("suffixe") << Optionnel(u"6.0.0-beta"_s) << Numeros();
    QTest::newRow("espace interieur") << Optionnel(u"6. 0.0"_s) << Numeros();
    QTest::newRow("partie vide") << Optionnel(u"5..8"_s) << Numeros();
    QTest::newRow("signe") << Optionnel(u"+5.0.8"_s) << Numeros();
    // The newline is inside the text, so trimming leaves it there. Reading only the first line
    // would wrongly give 5.0.8.
    QTest::newRow("ligne suivante") << Optionnel(u"5.0.8\nx"_s) << Numeros();
    // These are the Arabic-Indic digits for 5.0.8. Unicode counts them as decimal digits, so a
    // check such as QChar::isDigit would let them through; the rule takes 0 to 9 only. The
    // full-width 5 of the next row is the same case.
    QTest::newRow("chiffres arabes") << Optionnel(u"\u0665.\u0660.\u0668"_s) << Numeros();
    QTest::newRow("chiffres pleine chasse") << Optionnel(u"\uFF15.0.8"_s) << Numeros();
    QTest::newRow("vide") << Optionnel(u""_s) << Numeros();
    QTest::newRow("absent") << Optionnel() << Numeros();
}

void TestRegleVersions::lecture()
{
    QFETCH(Optionnel, version);
    QFETCH(Numeros, attendu);
    // Two empty optionals compare equal, which is how the unreadable rows pass.
    QCOMPARE(lire(version), attendu);
}

// The sign is that of the installed version against the other one: 1 when the installed 5.0.8 is
// newer, -1 when it is older, 0 when they are equal.
void TestRegleVersions::comparaison_data()
{
    QTest::addColumn<Optionnel>("autre");
    QTest::addColumn<std::optional<int>>("attendu");

    QTest::newRow("egale") << Optionnel(u"5.0.8"_s) << std::optional(0);
    QTest::newRow("egale avec zeros") << Optionnel(u"005.0.08"_s) << std::optional(0);
    QTest::newRow("correctif plus ancien") << Optionnel(u"5.0.7"_s) << std::optional(1);
    QTest::newRow("correctif plus recent") << Optionnel(u"5.0.9"_s) << std::optional(-1);
    // Compared as text, "10" would come before "8" and the result would be 1. As numbers 8 is less
    // than 10, hence -1.
    QTest::newRow("comparaison numerique") << Optionnel(u"5.0.10"_s) << std::optional(-1);
    QTest::newRow("majeure a deux chiffres") << Optionnel(u"10.0.0"_s) << std::optional(-1);
    QTest::newRow("mineure plus recente") << Optionnel(u"5.1.0"_s) << std::optional(-1);
    // The first part that differs decides: 5 beats 4, and the two 99 that follow no longer count.
    QTest::newRow("majeure plus ancienne") << Optionnel(u"4.99.99"_s) << std::optional(1);
    QTest::newRow("zero") << Optionnel(u"0.0.0"_s) << std::optional(1);
    // Guards against comparing by subtraction: 5 minus 9223372036854775807, cut to 32 bits, is 6,
    // which would turn the sign round.
    QTest::newRow("plus grands nombres")
        << Optionnel(u"9223372036854775807.9223372036854775807.9223372036854775807"_s) << std::optional(-1);
    // A version that cannot be read gives no result at all. Giving 0 would make it pass for equal
    // to the installed one.
    QTest::newRow("au-dela de 64 bits") << Optionnel(u"5.0.99999999999999999999"_s) << std::optional<int>();
    QTest::newRow("illisible") << Optionnel(u"6.0"_s) << std::optional<int>();
    QTest::newRow("absente") << Optionnel() << std::optional<int>();
}

void TestRegleVersions::comparaison()
{
    QFETCH(Optionnel, autre);
    QFETCH(std::optional<int>, attendu);
    // The table is written for an installed 5.0.8. When that constant moves, this line fails first
    // and tells that the rows need adjusting.
    QCOMPARE(versionInstallee, u"5.0.8"_s);
    QCOMPARE(comparerVersions(autre), attendu);
}

void TestRegleVersions::decision_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<DecisionMiseAJour>("attendu");

    QTest::newRow("reponse vide") << "{}"_ba << aJour;

    // Forced by the minimum.
    QTest::newRow("minimum 9.0.0 malgre aucune")
        << R"({"version": "9.1.0", "version_minimale_securite": "9.0.0",
               "mise_a_jour": {"nature": "aucune", "message": "Rien à faire", "motif": "m", "faille_permettrait": "f",
                               "peut_fermer_session": false, "ou_telecharger": {"web": "https://w"}, "refus": ["r"]}})"_ba
        << avec(necessaire, [](auto &d) {
               // 5.0.8 is below 9.0.0, so the minimum wins over both "aucune" and the false
               // peut_fermer_session. Reason, flaw, link and refusals are still taken from the
               // announcement, but its message "Rien à faire" is not: the text of necessaire
               // stays.
               d.motif = u"m"_s;
               d.faillePermettrait = u"f"_s;
               d.lienWeb = u"https://w"_s;
               d.versionServie = u"9.1.0"_s;
               d.versionMinimale = u"9.0.0"_s;
               d.refus = {u"r"_s};
           });
    QTest::newRow("minimum 5.0.10, numerique") << R"({"version_minimale_securite": "5.0.10"})"_ba
                                               << avec(necessaire, [](auto &d) { d.versionMinimale = u"5.0.10"_s; });
    QTest::newRow("minimum entoure de blancs") << R"({"version_minimale_securite": " 6.0.0 "})"_ba
                                               << avec(necessaire, [](auto &d) { d.versionMinimale = u"6.0.0"_s; });
    QTest::newRow("motifs du minimum")
        << R"({"version_minimale_securite": "6.0.0",
               "version_minimale_securite_motif": {"motif": "mm", "faille_permettrait": "fm"},
               "mise_a_jour": {"motif": "ma", "faille_permettrait": "fa"}})"_ba
        << avec(necessaire, [](auto &d) {
               // The minimum has its own reason and flaw here, and they go before those of the
               // announcement.
               d.motif = u"mm"_s;
               d.faillePermettrait = u"fm"_s;
               d.versionMinimale = u"6.0.0"_s;
           });
    QTest::newRow("motif du minimum sans faille")
        << R"({"version_minimale_securite": "6.0.0", "version_minimale_securite_motif": {"motif": "mm", "faille_permettrait": " "},
               "mise_a_jour": {"motif": "ma", "faille_permettrait": "fa"}})"_ba
        << avec(necessaire, [](auto &d) {
               // The fallback works field by field: "mm" is kept, while the blank flaw gives way
               // to the announcement's "fa".
               d.motif = u"mm"_s;
               d.faillePermettrait = u"fa"_s;
               d.versionMinimale = u"6.0.0"_s;
           });
    QTest::newRow("motif du minimum pas un objet")
        << R"({"version_minimale_securite": "6.0.0", "version_minimale_securite_motif": "mm",
               "mise_a_jour": {"motif": "ma", "faille_permettrait": "fa"}})"_ba
        << avec(necessaire, [](auto &d) {
               // A plain text where an object is expected is ignored, so both fields come from the
               // announcement.
               d.motif = u"ma"_s;
               d.faillePermettrait = u"fa"_s;
               d.versionMinimale = u"6.0.0"_s;
           });
    // An announcement in an array counts as none, so "ma" is lost, yet the minimum is enough to
    // impose the update.
    QTest::newRow("minimum forcant, annonce en tableau")
        << R"({"version_minimale_securite": "6.0.0", "mise_a_jour": [{"motif": "ma"}]})"_ba
        << avec(necessaire, [](auto &d) { d.versionMinimale = u"6.0.0"_s; });

    // Minimums that do not force.
    QTest::newRow("minimum egal") << R"({"version_minimale_securite": "5.0.8", "mise_a_jour": {"nature": "mineure"}})"_ba
                                  << avec(disponible, [](auto &d) { d.versionMinimale = u"5.0.8"_s; });
    // When the app is up to date, the decision keeps the served version but drops the reason, the
    // link and the minimum, though all three were sent.
    QTest::newRow("minimum plus ancien, aucune")
        << R"({"version": "5.0.8", "version_minimale_securite": "5.0.7",
               "mise_a_jour": {"nature": "aucune", "motif": "m", "ou_telecharger": {"web": "https://w"}}})"_ba
        << avec(aJour, [](auto &d) { d.versionServie = u"5.0.8"_s; });
    // "6.0" lacks a third part and cannot be compared, so it does not force anything. It is
    // nevertheless passed on as received for display.
    QTest::newRow("minimum a deux parties") << R"({"version_minimale_securite": "6.0", "mise_a_jour": {"nature": "mineure"}})"_ba
                                            << avec(disponible, [](auto &d) { d.versionMinimale = u"6.0"_s; });
    QTest::newRow("minimum precede d'une lettre") << R"({"version_minimale_securite": "v6.0.0"})"_ba << aJour;
    QTest::newRow("minimum au-dela de 64 bits") << R"({"version_minimale_securite": "99999999999999999999.0.0"})"_ba
                                                << aJour;
    QTest::newRow("minimum en nombre") << R"({"version_minimale_securite": 6})"_ba << aJour;

    // The announcement.
    QTest::newRow("annonce en texte") << R"({"mise_a_jour": "securite"})"_ba << aJour;
    QTest::newRow("annonce en tableau") << R"({"mise_a_jour": [{"nature": "securite"}]})"_ba << aJour;
    // Without a nature there is no announcement, so even permission to close the session has no
    // effect.
    QTest::newRow("nature null") << R"({"mise_a_jour": {"nature": null, "peut_fermer_session": true}})"_ba << aJour;
    QTest::newRow("aucune entouree de blancs") << R"({"mise_a_jour": {"nature": " aucune "}})"_ba << aJour;
    // The word is matched with its exact case after trimming. "Aucune" is then just another
    // nature, and another nature means an update.
    QTest::newRow("Aucune avec majuscule") << R"({"mise_a_jour": {"nature": "Aucune"}})"_ba << disponible;
    // "aucune" also wins over peut_fermer_session. The refusals survive, unlike the reason and the
    // link in an up-to-date decision.
    QTest::newRow("aucune malgre la fermeture")
        << R"({"mise_a_jour": {"nature": "aucune", "peut_fermer_session": true, "refus": ["x"]}})"_ba
        << avec(aJour, [](auto &d) { d.refus = {u"x"_s}; });
    // The nature alone only changes the title to a recommendation. The reason is kept, but the
    // flaw "f" is dropped because the update is not imposed.
    QTest::newRow("securite sans declaration")
        << R"({"mise_a_jour": {"nature": "securite", "motif": "m", "faille_permettrait": "f"}})"_ba
        << avec(recommandee, [](auto &d) { d.motif = u"m"_s; });
    // When nature_declaree is present it takes the place of nature, in both directions: this row
    // gains the recommendation, the next one loses it.
    QTest::newRow("declaree securite") << R"({"mise_a_jour": {"nature": "mineure", "nature_declaree": "securite"}})"_ba
                                       << recommandee;
    QTest::newRow("declaree autrement") << R"({"mise_a_jour": {"nature": "securite", "nature_declaree": "mineure"}})"_ba
                                        << disponible;
    QTest::newRow("message de l'annonce") << R"({"mise_a_jour": {"nature": "mineure", "message": " Nouveautés ! "}})"_ba
                                          << avec(disponible, [](auto &d) { d.message = u"Nouveautés !"_s; });
    // Only a real JSON true lets the announcement impose the update; the text "true" here and the
    // number 1 below do not.
    QTest::newRow("fermeture en texte") << R"({"mise_a_jour": {"nature": "securite", "peut_fermer_session": "true"}})"_ba
                                        << recommandee;
    QTest::newRow("fermeture en nombre") << R"({"mise_a_jour": {"nature": "mineure", "peut_fermer_session": 1}})"_ba
                                         << disponible;
    QTest::newRow("fermeture")
        << R"({"mise_a_jour": {"nature": "mineure", "peut_fermer_session": true, "motif": "m", "faille_permettrait": "f"}})"_ba
        << avec(securite, [](auto &d) {
               // Permission to close the session is enough to impose, even for a "mineure" nature,
               // and an imposed update shows the flaw as well as the reason.
               d.motif = u"m"_s;
               d.faillePermettrait = u"f"_s;
           });
    QTest::newRow("fermeture avec message")
        << R"({"mise_a_jour": {"nature": "securite", "peut_fermer_session": true, "message": "Mettez à jour."}})"_ba
        << avec(securite, [](auto &d) { d.message = u"Mettez à jour."_s; });
    // The minimum 1.0.0 is older than 5.0.8 and does not force, so the title is that of securite
    // and not of necessaire.
    QTest::newRow("fermeture sous un minimum ancien")
        << R"({"version_minimale_securite": "1.0.0", "mise_a_jour": {"nature": "critique", "peut_fermer_session": true}})"_ba
        << avec(securite, [](auto &d) { d.versionMinimale = u"1.0.0"_s; });
    QTest::newRow("liens")
        << R"({"mise_a_jour": {"nature": "mineure",
               "ou_telecharger": {"android": " https://a ", "windows": "https://win", "web": "https://w", "ios": "x"}}})"_ba
        << avec(disponible, [](auto &d) {
               // Links are trimmed, and the unknown "ios" entry is left out without disturbing the
               // others.
               d.lienAndroid = u"https://a"_s;
               d.lienWindows = u"https://win"_s;
               d.lienWeb = u"https://w"_s;
           });
    QTest::newRow("liens pas un objet") << R"({"mise_a_jour": {"nature": "mineure", "ou_telecharger": ["https://w"]}})"_ba
                                        << disponible;

    // Texts of every kind.
    QTest::newRow("refus meles")
        << R"({"mise_a_jour": {"refus": ["  ", null, " plus ancienne ", 7, false]}})"_ba
        << avec(aJour, [](auto &d) { d.refus = {u"plus ancienne"_s, u"7"_s, u"false"_s}; });
    // A lone text is not turned into a list of one refusal; anything but an array gives no
    // refusals.
    QTest::newRow("refus pas un tableau") << R"({"mise_a_jour": {"refus": "tout"}})"_ba << aJour;
    QTest::newRow("version en nombre") << R"({"version": 5})"_ba << avec(aJour, [](auto &d) { d.versionServie = u"5"_s; });
    QTest::newRow("valeurs de travers")
        << R"({"version": [5, 1], "version_minimale_securite": {"a": 1},
               "mise_a_jour": {"nature": 2, "message": {"texte": "x"}, "motif": true}})"_ba
        << avec(disponible, [](auto &d) {
               // Values of the wrong kind become text: objects and arrays as compact JSON without
               // blanks, true as "true". The nature 2 is not "aucune", so an update is offered.
               d.message = uR"({"texte":"x"})"_s;
               d.motif = u"true"_s;
               d.versionServie = u"[5,1]"_s;
               d.versionMinimale = uR"({"a":1})"_s;
           });
}

void TestRegleVersions::decision()
{
    QFETCH(QByteArray, reponse);
    QFETCH(DecisionMiseAJour, attendu);
    QCOMPARE(deciderMiseAJour(objetDe(reponse)), attendu);
}

void TestRegleVersions::lien_data()
{
    QTest::addColumn<QByteArray>("liens");
    QTest::addColumn<QString>("plateforme");
    QTest::addColumn<Optionnel>("attendu");

    const QByteArray tous = R"({"android": "https://a", "windows": "https://win", "web": "https://w"})";
    const QByteArray web = R"({"web": "https://w"})";
    QTest::newRow("android") << tous << u"android"_s << Optionnel(u"https://a"_s);
    QTest::newRow("windows") << tous << u"windows"_s << Optionnel(u"https://win"_s);
    // A platform without a link of its own falls back on the web address. Names are matched with
    // their case, so "Windows" takes this path too.
    QTest::newRow("autre plateforme") << tous << u"linux"_s << Optionnel(u"https://w"_s);
    QTest::newRow("casse differente") << tous << u"Windows"_s << Optionnel(u"https://w"_s);
    QTest::newRow("windows, web seul") << web << u"windows"_s << Optionnel(u"https://w"_s);
    QTest::newRow("android, web seul") << web << u"android"_s << Optionnel(u"https://w"_s);
    // The fallback goes to the web entry only; an Android link is not handed to another platform.
    QTest::newRow("windows sans web") << R"({"android": "https://a"})"_ba << u"windows"_s << Optionnel();
    QTest::newRow("aucun lien") << "{}"_ba << u"windows"_s << Optionnel();
}

void TestRegleVersions::lien()
{
    QFETCH(QByteArray, liens);
    QFETCH(QString, plateforme);
    QFETCH(Optionnel, attendu);

    // Links are kept only by decisions that announce an update.
    QJsonObject annonce{{u"nature"_s, u"mineure"_s}, {u"ou_telecharger"_s, objetDe(liens)}};
    // The links pass through the whole rule before lienPour picks one, so a row fails if either
    // step goes wrong.
    const DecisionMiseAJour decision = deciderMiseAJour({{u"mise_a_jour"_s, annonce}});
    QCOMPARE(decision.lienPour(plateforme), attendu);
}

// Only a QCoreApplication is created, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRegleVersions)
#include "test_regle_versions.moc"
