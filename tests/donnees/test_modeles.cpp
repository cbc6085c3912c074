/*
 * Checks how loosely typed JSON is turned into typed records, and how a display initial is taken
 * from a name. Each `_data` slot fills a table of inputs and expected results, and the slot of the
 * same name runs once per row, passing the input to `depuisJson` or `initialeDe` and comparing
 * whole values. Together the rows pin the reading rules: which key wins, what a null, blank or
 * unreadable value becomes, and when a record is refused with an empty optional instead of being
 * filled with defaults. The stream operators at the top serve only to make a failed comparison
 * readable.
 */
#include "donnees/modeles.h"

#include "json_tests.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
using Optionnel = std::optional<QString>;

// Printing of the records when a comparison fails.
QDebug operator<<(QDebug flux, const TypeDeCompte &t)
{
    // An absent code length prints as -1, which keeps it apart from the 0 that an unreadable
    // length gives.
    return flux.nospace() << "TypeDeCompte(" << t.cle << ", " << t.libelle << ", " << t.description << ", "
                          << t.longueurCode.value_or(-1) << ", " << t.pictogramme << ")";
}
QDebug operator<<(QDebug flux, const Membre &m)
{
    return flux.nospace() << "Membre(" << m.id << ", " << m.prenom << ", " << m.role << ", " << m.admin << ", "
                          << m.codeType << ", " << m.aUnCode << ")";
}
QDebug operator<<(QDebug flux, const OuvertureEspace &o)
{
    // The members in the list are printed through the `Membre` operator above.
    return flux.nospace() << "OuvertureEspace(" << o.espace.libelle << ", " << o.espace.typeCompte << ", "
                          << o.membres << ", " << o.appareilMemorise << ")";
}
QDebug operator<<(QDebug flux, const Profil &p)
{
    return flux.nospace() << "Profil(" << p.prenom << ", " << p.age.value_or(-1) << ", " << p.deviseAffichage << ")";
}
QDebug operator<<(QDebug flux, const Pouvoirs &p)
{
    return flux.nospace() << "Pouvoirs(" << p.administrateur << ", " << p.pouvoirsBancaires << ", " << p.mineur
                          << ", " << p.photoReelleAutorisee << ", " << p.offre << ", " << p.role << ")";
}
QDebug operator<<(QDebug flux, const Instrument &i)
{
    // An absent variation prints as -999 because -1 is a genuine value here, used by the first row
    // of `instrument_data`.
    return flux.nospace() << "Instrument(" << i.symbole << ", " << i.nom << ", " << i.prix << ", "
                          << i.variation.value_or(-999) << ", " << i.secteur << ")";
}
QDebug operator<<(QDebug flux, const CarteBancaire &c)
{
    // Absent amounts print as -1, while an absent flag prints as false, the same text as a flag
    // that was really sent as false.
    return flux.nospace() << "CarteBancaire(" << c.id << ", " << c.numeroMasque << ", " << c.titulaire << ", "
                          << c.gamme << ", " << c.expiration << ", " << c.couleur << ", " << c.banque << ", "
                          << c.reseau << ", " << c.emetteur << ", " << c.sansContact.value_or(false) << ", "
                          << c.etat << ", " << c.plafond.value_or(-1) << ", " << c.depense.value_or(-1) << ", "
                          << c.geleeDeclaree.value_or(false) << ")";
}

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in `_data` is not a test itself: it is called before its namesake to supply the
// rows, so the two names must stay matched.
class TestModeles : public QObject
{
    Q_OBJECT

private slots:
    void initiale_data();
    void initiale();
    void initialeSansEgardALaLangue();

    void typeDeCompte_data();
    void typeDeCompte();
    void membre_data();
    void membre();
    void ouvertureEspace_data();
    void ouvertureEspace();
    void profil_data();
    void profil();
    void pouvoirs_data();
    void pouvoirs();
    void instrument_data();
    void instrument();
    void carteBancaire_data();
    void carteBancaire();
};

void TestModeles::initiale_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("attendu");

    // Leading blanks are skipped before the first character is taken.
    QTest::newRow("accent precompose") << u"  émile"_s << u"É"_s;
    // The accent is a separate code point here, so taking one code unit would give a bare "E". The
    // initial is a whole user-perceived character.
    QTest::newRow("accent combinant") << u"e\u0301mile"_s << u"E\u0301"_s;
    QTest::newRow("vide") << QString() << u"?"_s;
    // U+202F, the narrow no-break space, counts as blank too, so nothing is left and the
    // placeholder is returned as for an empty name.
    QTest::newRow("blanc") << u" \t\u202f "_s << u"?"_s;
    QTest::newRow("chiffre") << u"8 ans"_s << u"8"_s;
    // Uppercasing can lengthen the text: one "ß" becomes two letters, so callers cannot assume an
    // initial of length one. The ligature in the next row grows the same way.
    QTest::newRow("eszett") << u"ßa"_s << u"SS"_s;
    QTest::newRow("ligature") << u"\uFB01lou"_s << u"FI"_s;
    // The single character U+01C6 must become the full capital U+01C4, not the titlecase form
    // U+01C5.
    QTest::newRow("digramme") << u"\u01C6emal"_s << u"\u01C4"_s;
    // This letter takes two UTF-16 units and has no capital form; both units must survive, as half
    // a surrogate pair is not valid text.
    QTest::newRow("hors plan de base") << u"\U0001D4B6x"_s << u"\U0001D4B6"_s;
    // Three emoji held together by two zero-width joiners form one visible character: eight UTF-16
    // units that must not be split.
    QTest::newRow("famille emoji") << u"\U0001F468\u200D\U0001F469\u200D\U0001F467 Martin"_s
                                   << u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
    // A flag is a pair of regional indicators, so both are kept and only the "x" is dropped.
    QTest::newRow("drapeau") << u"\U0001F1EB\U0001F1F7x"_s << u"\U0001F1EB\U0001F1F7"_s;
}

void TestModeles::initiale()
{
    QFETCH(QString, nom);
    QFETCH(QString, attendu);
    QCOMPARE(initialeDe(nom), attendu);
}

void TestModeles::initialeSansEgardALaLangue()
{
    // A Turkish locale would make "i" into the dotted capital; the initial must not change with it.
    const QLocale avant;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString initiale = initialeDe(u"ilyes"_s);
    // Restored before the comparison, because a failing QCOMPARE returns from the function at once
    // and would leave the later tests running in Turkish.
    QLocale::setDefault(avant);
    QCOMPARE(initiale, u"I"_s);
}

void TestModeles::typeDeCompte_data()
{
    QTest::addColumn<QJsonObject>("objet");
    QTest::addColumn<TypeDeCompte>("attendu");

    const TypeDeCompte parDefaut{.cle = u"familial"_s, .libelle = u"Espace"_s};
    // Builds an expected record that differs from the defaults in the code length alone.
    auto avecLongueur = [&](std::optional<std::int64_t> longueur) {
        TypeDeCompte t = parDefaut;
        t.longueurCode = longueur;
        return t;
    };
    QTest::newRow("longueur en texte") << objetDe(R"({"longueur_code": "6"})") << avecLongueur(6);
    // Unreadable text gives 0, a present value, whereas null in the next row leaves the length
    // absent.
    QTest::newRow("longueur illisible") << objetDe(R"({"longueur_code": "six"})") << avecLongueur(0);
    QTest::newRow("longueur null") << objetDe(R"({"longueur_code": null})") << avecLongueur(std::nullopt);
    QTest::newRow("vide") << QJsonObject() << parDefaut;
    // `id` wins over `cle` when both are usable, and the label loses its surrounding blanks.
    QTest::newRow("complet")
        << objetDe(R"({"id": "scolaire", "cle": "autre", "libelle": " Classe ", "description": "Pour l’école",
                      "longueur_code": 4, "pictogramme": "school"})")
        << TypeDeCompte{.cle = u"scolaire"_s, .libelle = u"Classe"_s, .description = u"Pour l’école"_s,
                        .longueurCode = 4, .pictogramme = u"school"_s};
    // A blank `id` counts as missing, so `cle` is used, and its number 7 becomes the text "7".
    QTest::newRow("id blanc, cle numerique") << objetDe(R"({"id": "  ", "cle": 7})")
                                             << TypeDeCompte{.cle = u"7"_s, .libelle = u"Espace"_s};
}

void TestModeles::typeDeCompte()
{
    QFETCH(QJsonObject, objet);
    QFETCH(TypeDeCompte, attendu);
    QCOMPARE(TypeDeCompte::depuisJson(objet), attendu);
}

void TestModeles::membre_data()
{
    QTest::addColumn<QJsonObject>("objet");
    QTest::addColumn<std::optional<Membre>>("attendu");

    const Membre base{.id = u"3"_s, .prenom = u"Membre"_s, .codeType = u"chiffres"_s};
    auto sansCode = base;
    sansCode.aUnCode = false;

    // With no `id` or `prenom`, the reader turns to `membre_id` and `prenom_affiche`; the number
    // becomes text and the name is trimmed.
    QTest::newRow("identifiant numerique de repli")
        << objetDe(R"({"membre_id": 7, "prenom_affiche": " Léa "})")
        << std::optional(Membre{.id = u"7"_s, .prenom = u"Léa"_s, .codeType = u"chiffres"_s});
    // Null is treated like a missing key and keeps the default, unlike the 0 and the text "non" in
    // the next two rows, which both read as false.
    QTest::newRow("a_un_code null") << objetDe(R"({"id": "3", "a_un_code": null})") << std::optional(base);
    QTest::newRow("a_un_code 0") << objetDe(R"({"id": "3", "a_un_code": 0})") << std::optional(sansCode);
    QTest::newRow("a_un_code texte") << objetDe(R"({"id": "3", "a_un_code": "non"})") << std::optional(sansCode);
    // The identifier is the one thing a member cannot do without: a usable first name does not
    // save the record.
    QTest::newRow("id blanc sans repli") << objetDe(R"({"id": "  ", "prenom": "Léa"})") << std::optional<Membre>();
    QTest::newRow("id null sans repli") << objetDe(R"({"id": null})") << std::optional<Membre>();
    // The main keys win over their fallbacks, "1" reads as true, and `doit_changer_code` has no
    // effect on the result.
    QTest::newRow("complet")
        << objetDe(R"({"id": "m1", "membre_id": "m2", "prenom": "Noé", "prenom_affiche": "N.", "role": "parent",
                      "admin": "1", "code_type": "lettres", "a_un_code": true, "doit_changer_code": true})")
        << std::optional(Membre{.id = u"m1"_s, .prenom = u"Noé"_s, .role = u"parent"_s, .admin = true,
                                .codeType = u"lettres"_s, .aUnCode = true});
}

void TestModeles::membre()
{
    QFETCH(QJsonObject, objet);
    QFETCH(std::optional<Membre>, attendu);
    QCOMPARE(Membre::depuisJson(objet), attendu);
}

void TestModeles::ouvertureEspace_data()
{
    QTest::addColumn<QJsonObject>("reponse");
    QTest::addColumn<std::optional<OuvertureEspace>>("attendu");
    QTest::addColumn<bool>("familiale");

    const Membre un{.id = u"1"_s, .prenom = u"Membre"_s, .codeType = u"chiffres"_s};
    // Of the three entries only the first survives: 5 is not an object and the last has no
    // identifier. Bad entries are dropped singly without refusing the whole response.
    QTest::newRow("scolaire, membres meles")
        << objetDe(R"({"espace": {"id": 12, "type_compte": "scolaire"},
                      "membres": [{"id": 1}, 5, {"prenom": "Sans id"}]})")
        << std::optional(OuvertureEspace{.espace = {u"Espace"_s, u"scolaire"_s}, .membres = {un}})
        << false;
    // The account type is matched exactly: "Scolaire" with a capital is kept as sent and still
    // opens the family application. Members stay in the order received, "b" before "a".
    QTest::newRow("familial memorise, ordre garde")
        << objetDe(R"({"espace": {"id": "e", "libelle": "Les Martin", "type_compte": "Scolaire"},
                      "membres": [{"id": "b"}, {"id": "a"}], "appareil_memorise": true})")
        << std::optional(OuvertureEspace{
               .espace = {u"Les Martin"_s, u"Scolaire"_s},
               .membres = {Membre{.id = u"b"_s, .prenom = u"Membre"_s, .codeType = u"chiffres"_s},
                           Membre{.id = u"a"_s, .prenom = u"Membre"_s, .codeType = u"chiffres"_s}},
               .appareilMemorise = true})
        << true;
    // A `membres` value of the wrong kind gives an empty list, not a refusal, and a missing type
    // becomes "familial".
    QTest::newRow("membres pas un tableau")
        << objetDe(R"({"espace": {"id": "e"}, "membres": {"id": 1}})")
        << std::optional(OuvertureEspace{.espace = {u"Espace"_s, u"familial"_s}}) << true;
    // Without a space identifier the whole opening is refused, even though the member is valid. In
    // this row and the next two, the last column is filled but never compared.
    QTest::newRow("espace sans id") << objetDe(R"({"espace": {"libelle": "X"}, "membres": [{"id": 1}]})")
                                    << std::optional<OuvertureEspace>() << true;
    QTest::newRow("espace pas un objet") << objetDe(R"({"espace": [{"id": 1}]})")
                                         << std::optional<OuvertureEspace>() << true;
    // The `id` at the root does not stand in for the one expected inside `espace`.
    QTest::newRow("sans espace") << objetDe(R"({"id": 1, "membres": [{"id": 1}]})")
                                 << std::optional<OuvertureEspace>() << true;
}

void TestModeles::ouvertureEspace()
{
    QFETCH(QJsonObject, reponse);
    QFETCH(std::optional<OuvertureEspace>, attendu);
    QFETCH(bool, familiale);

    QCOMPARE(OuvertureEspace::depuisJson(reponse), attendu);
    // `Espace::depuisJson` takes the whole response, not the nested object, and must accept or
    // refuse exactly the same inputs as the fuller reader.
    const std::optional<Espace> espace = Espace::depuisJson(reponse);
    // A mismatch returns here, so inside the branch below `attendu` is known to hold a value and
    // can be dereferenced.
    QCOMPARE(espace.has_value(), attendu.has_value());
    if (espace) {
        QCOMPARE(*espace, attendu->espace);
        QCOMPARE(espace->ouvreLApplicationFamiliale(), familiale);
    }
}

void TestModeles::profil_data()
{
    QTest::addColumn<QJsonObject>("objet");
    QTest::addColumn<std::optional<Profil>>("attendu");

    // The identifier is required for a profile to exist, yet it does not appear in the resulting
    // record.
    QTest::newRow("defauts") << objetDe(R"({"id": 4})")
                             << std::optional(Profil{u"Profil"_s, std::nullopt, u"EUR"_s});
    QTest::newRow("complet") << objetDe(R"({"id": "p", "prenom": "Inès", "age": "12", "devise_affichage": "XOF",
                                           "role": "enfant", "avatar": "x"})")
                             << std::optional(Profil{u"Inès"_s, 12, u"XOF"_s});
    // An unreadable age becomes 0, while a null age stays absent.
    QTest::newRow("age illisible") << objetDe(R"({"id": "p", "age": "douze"})")
                                   << std::optional(Profil{u"Profil"_s, 0, u"EUR"_s});
    QTest::newRow("age null") << objetDe(R"({"id": "p", "age": null})")
                              << std::optional(Profil{u"Profil"_s, std::nullopt, u"EUR"_s});
    QTest::newRow("sans id") << objetDe(R"({"prenom": "Inès"})") << std::optional<Profil>();
}

void TestModeles::profil()
{
    QFETCH(QJsonObject, objet);
    QFETCH(std::optional<Profil>, attendu);
    QCOMPARE(Profil::depuisJson(objet), attendu);
}

void TestModeles::pouvoirs_data()
{
    // The column holds a QJsonValue rather than an object, so that rows can pass input of another
    // kind.
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<Pouvoirs>("attendu");

    // The array is not searched for the object it contains; the result is a default record, since
    // this reader returns no optional.
    QTest::newRow("pas un objet") << jsonDe(R"([{"administrateur": true}])") << Pouvoirs{};
    QTest::newRow("absent") << jsonDe("") << Pouvoirs{};
    // The number 1 and the text "true" read as true, but "oui" does not. The offer is trimmed and
    // the unknown key `banquier` changes nothing.
    QTest::newRow("complet")
        << jsonDe(R"({"administrateur": 1, "pouvoirs_bancaires": "true", "mineur": "oui",
                     "photo_reelle_autorisee": true, "offre": " premium ", "role": "parent", "banquier": true})")
        << Pouvoirs{.administrateur = true, .pouvoirsBancaires = true, .mineur = false,
                    .photoReelleAutorisee = true, .offre = u"premium"_s, .role = u"parent"_s};
}

void TestModeles::pouvoirs()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(Pouvoirs, attendu);
    QCOMPARE(Pouvoirs::depuisJson(valeur), attendu);
}

void TestModeles::instrument_data()
{
    QTest::addColumn<QJsonObject>("objet");
    QTest::addColumn<std::optional<Instrument>>("attendu");

    // `id` replaces the missing symbol, and the name in turn falls back on that symbol, giving
    // "ABC" twice.
    QTest::newRow("id de repli, prix en texte")
        << objetDe(R"({"id": "ABC", "prix": "12.5", "variation_pct": -1})")
        << std::optional(Instrument{u"ABC"_s, u"ABC"_s, 12.5, -1.0, std::nullopt});
    // A null `variation` does not block the fallback, so 2 is taken from `variation_pct`; the
    // missing price becomes 0.
    QTest::newRow("variation null, repli sur le pourcentage")
        << objetDe(R"({"symbole": "X", "variation": null, "variation_pct": 2})")
        << std::optional(Instrument{u"X"_s, u"X"_s, 0.0, 2.0, std::nullopt});
    // When both are present `variation` wins, so the text "0.5" gives 0.5 and the 2 is ignored.
    QTest::newRow("variation prioritaire")
        << objetDe(R"({"symbole": "X", "nom": "Xeno", "variation": "0.5", "variation_pct": 2, "secteur": "Tech"})")
        << std::optional(Instrument{u"X"_s, u"Xeno"_s, 0.0, 0.5, u"Tech"_s});
    // Unreadable text gives a present 0.0, distinct from the absent variation of the next row.
    QTest::newRow("variation illisible") << objetDe(R"({"symbole": "X", "variation": "forte"})")
                                         << std::optional(Instrument{u"X"_s, u"X"_s, 0.0, 0.0, std::nullopt});
    QTest::newRow("sans variation") << objetDe(R"({"symbole": "X", "variation_pct": null, "devise": "EUR"})")
                                    << std::optional(Instrument{u"X"_s, u"X"_s, 0.0, std::nullopt, std::nullopt});
    QTest::newRow("sans symbole") << objetDe(R"({"symbole": " ", "nom": "Anonyme", "prix": 3})")
                                  << std::optional<Instrument>();
}

void TestModeles::instrument()
{
    QFETCH(QJsonObject, objet);
    QFETCH(std::optional<Instrument>, attendu);
    QCOMPARE(Instrument::depuisJson(objet), attendu);
}

void TestModeles::carteBancaire_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<CarteBancaire>("attendu");
    QTest::addColumn<bool>("gelee");
    QTest::addColumn<Optionnel>("gammeAffichee");

    const CarteBancaire parDefaut{.numeroMasque = u"•••• •••• •••• ••••"_s};
    // Each call changes a fresh copy of the default card, so a row states only its differences and
    // cannot affect another row.
    auto modifiee = [&](auto modifier) {
        CarteBancaire carte = parDefaut;
        modifier(carte);
        return carte;
    };

    QTest::newRow("pas un objet") << jsonDe(R"("carte")") << parDefaut << false << Optionnel();
    // The state alone is enough to make the card frozen, while the declared flag stays absent. The
    // next row shows that the match is case-sensitive.
    QTest::newRow("etat gelee") << jsonDe(R"({"etat": "gelee"})")
                                << modifiee([](auto &c) { c.etat = u"gelee"_s; }) << true << Optionnel();
    QTest::newRow("etat Gelee") << jsonDe(R"({"etat": "Gelee"})")
                                << modifiee([](auto &c) { c.etat = u"Gelee"_s; }) << false << Optionnel();
    QTest::newRow("drapeau texte 1") << jsonDe(R"({"gelee": "1", "etat": "active"})")
                                     << modifiee([](auto &c) { c.geleeDeclaree = true; c.etat = u"active"_s; })
                                     << true << Optionnel();
    // The flag and the state combine as an "or": an explicit false does not cancel the state
    // "gelee", just as "active" in the row above does not cancel a true flag.
    QTest::newRow("drapeau faux, etat gelee") << jsonDe(R"({"gelee": false, "etat": "gelee"})")
                                              << modifiee([](auto &c) { c.geleeDeclaree = false; c.etat = u"gelee"_s; })
                                              << true << Optionnel();
    QTest::newRow("drapeau null") << jsonDe(R"({"gelee": null, "sans_contact": null, "plafond": null})")
                                  << parDefaut << false << Optionnel();
    // The stored tier is trimmed but keeps its case; only `gammeAffichee()` puts it in capitals. A
    // blank tier, next row, displays as an empty optional.
    QTest::newRow("gamme rognee") << jsonDe(R"({"gamme": " gold "})")
                                  << modifiee([](auto &c) { c.gamme = u"gold"_s; }) << false << Optionnel(u"GOLD"_s);
    QTest::newRow("gamme blanche") << jsonDe(R"({"gamme": "   "})") << parDefaut << false << Optionnel();
    // `masque` and `nom` serve when the main keys are missing. The unreadable limit "abc" becomes
    // a present 0.0, unlike the null limit above, which stays absent.
    QTest::newRow("replis et nombres")
        << jsonDe(R"({"masque": "**** 1234", "nom": "Léa M.", "sans_contact": "1", "plafond": "abc",
                     "depense": "12.5", "expiry": "12/29"})")
        << modifiee([](auto &c) {
               c.numeroMasque = u"**** 1234"_s;
               c.titulaire = u"Léa M."_s;
               c.sansContact = true;
               c.plafond = 0.0;
               c.depense = 12.5;
               c.expiration = u"12/29"_s;
           })
        << false << Optionnel();
    // `numero_masque` and `titulaire` win over `masque` and `nom`. A `gelee` of 0 is recorded as a
    // declared false, not as an absent flag.
    QTest::newRow("complet")
        << jsonDe(R"({"id": 9, "numero_masque": "•••• 4242", "masque": "x", "titulaire": "Noé", "nom": "y",
                     "gamme": "platine", "expiry": "01/30", "couleur": "#123456", "banque": "Banque Velmarin",
                     "reseau": "visa", "emetteur": "VELMARIN", "sans_contact": false, "etat": "active",
                     "plafond": 300, "depense": 42.5, "gelee": 0})")
        << CarteBancaire{.id = u"9"_s, .numeroMasque = u"•••• 4242"_s, .titulaire = u"Noé"_s,
                         .gamme = u"platine"_s, .expiration = u"01/30"_s, .couleur = u"#123456"_s,
                         .banque = u"Banque Velmarin"_s, .reseau = u"visa"_s, .emetteur = u"VELMARIN"_s,
                         .sansContact = false, .etat = u"active"_s, .plafond = 300.0, .depense = 42.5,
                         .geleeDeclaree = false}
        << false << Optionnel(u"PLATINE"_s);
}

void TestModeles::carteBancaire()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(CarteBancaire, attendu);
    QFETCH(bool, gelee);
    QFETCH(Optionnel, gammeAffichee);

    const CarteBancaire carte = CarteBancaire::depuisJson(valeur);
    // The stored fields are compared first; the two derived answers below are checked only if they
    // match.
    QCOMPARE(carte, attendu);
    QCOMPARE(carte.gelee(), gelee);
    QCOMPARE(carte.gammeAffichee(), gammeAffichee);
}

// Runs the tests under a QCoreApplication, with no display needed. The moc output is included
// after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestModeles)
#include "test_modeles.moc"
