#include "donnees/modeles.h"

#include "json_tests.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Optionnel = std::optional<QString>;

namespace {

constexpr qint64 plusGrand = std::numeric_limits<qint64>::max();
constexpr qint64 plusPetit = std::numeric_limits<qint64>::min();
constexpr double infini = std::numeric_limits<double>::infinity();

// A value nested deeper than any answer should be, as the JSON parser still accepts it.
QByteArray tableauImbrique(int profondeur)
{
    return QByteArray(profondeur, '[') + "1" + QByteArray(profondeur, ']');
}

} // namespace

// Printing of the records when a comparison fails.
QDebug operator<<(QDebug flux, const TypeDeCompte &t)
{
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
    return flux.nospace() << "Instrument(" << i.symbole << ", " << i.nom << ", " << i.prix << ", "
                          << i.variation.value_or(-999) << ", " << i.secteur << ")";
}
QDebug operator<<(QDebug flux, const CarteBancaire &c)
{
    return flux.nospace() << "CarteBancaire(" << c.id << ", " << c.numeroMasque << ", " << c.titulaire << ", "
                          << c.gamme << ", " << c.expiration << ", " << c.couleur << ", " << c.banque << ", "
                          << c.reseau << ", " << c.emetteur << ", " << c.sansContact.value_or(false) << ", "
                          << c.etat << ", " << c.plafond.value_or(-1) << ", " << c.depense.value_or(-1) << ", "
                          << c.geleeDeclaree.value_or(false) << ")";
}

class TestModeles : public QObject
{
    Q_OBJECT

private slots:
    void lectureDecimal_data();
    void lectureDecimal();
    void lectureBooleen_data();
    void lectureBooleen();
    void lectureTexte_data();
    void lectureTexte();
    void lectureEntier_data();
    void lectureEntier();
    void lectureCarte_data();
    void lectureCarte();
    void lectureListeDeCartes_data();
    void lectureListeDeCartes();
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

void TestModeles::lectureDecimal_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<double>("attendu");

    QTest::newRow("absent") << jsonDe("") << 0.0;
    QTest::newRow("null") << jsonDe("null") << 0.0;
    QTest::newRow("entier") << jsonDe("12") << 12.0;
    QTest::newRow("reel") << jsonDe("-1.5e3") << -1500.0;
    QTest::newRow("texte exposant") << jsonDe(R"("-1.5e3")") << -1500.0;
    QTest::newRow("texte point initial") << jsonDe(R"(".5")") << 0.5;
    QTest::newRow("texte point final") << jsonDe(R"("5.")") << 5.0;
    QTest::newRow("texte avec blancs") << jsonDe(R"(" 2.5 ")") << 2.5;
    QTest::newRow("texte signe plus") << jsonDe(R"("+2.5")") << 2.5;
    QTest::newRow("virgule decimale") << jsonDe(R"("1,5")") << 0.0;
    QTest::newRow("groupement") << jsonDe(R"("1,500")") << 0.0;
    QTest::newRow("deux signes") << jsonDe(R"("+-5")") << 0.0;
    QTest::newRow("exposant vide") << jsonDe(R"("1e")") << 0.0;
    QTest::newRow("point seul") << jsonDe(R"(".")") << 0.0;
    QTest::newRow("hexadecimal") << jsonDe(R"("0x10")") << 0.0;
    QTest::newRow("chiffres arabes") << jsonDe(R"("\u0661\u0662")") << 0.0;
    QTest::newRow("booleen") << jsonDe("true") << 0.0;
    QTest::newRow("NaN") << jsonDe(R"("NaN")") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("Infinity") << jsonDe(R"("Infinity")") << infini;
    QTest::newRow("-Infinity") << jsonDe(R"(" -Infinity ")") << -infini;
    QTest::newRow("inf en minuscules") << jsonDe(R"("inf")") << 0.0;
    QTest::newRow("nan en minuscules") << jsonDe(R"("nan")") << 0.0;
    QTest::newRow("texte trop grand") << jsonDe(R"("1e400")") << infini;
    QTest::newRow("texte trop grand negatif") << jsonDe(R"("-123456e999")") << -infini;
    QTest::newRow("texte trop petit") << jsonDe(R"("0.0001e-400")") << 0.0;
    QTest::newRow("exposant demesure") << jsonDe(R"("1e99999999999999999999999")") << infini;
    QTest::newRow("reel non fini") << QJsonValue(std::numeric_limits<double>::quiet_NaN())
                                   << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("tableau") << jsonDe("[1]") << 0.0;
    QTest::newRow("objet") << jsonDe(R"({"a": 1})") << 0.0;
}

void TestModeles::lectureDecimal()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(double, attendu);
    QCOMPARE(decimal(valeur), attendu);
}

void TestModeles::lectureBooleen_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<bool>("attendu");

    QTest::newRow("vrai") << jsonDe("true") << true;
    QTest::newRow("un") << jsonDe("1") << true;
    QTest::newRow("un reel") << QJsonValue(1.0) << true;
    QTest::newRow("texte 1") << jsonDe(R"("1")") << true;
    QTest::newRow("texte true") << jsonDe(R"("true")") << true;
    QTest::newRow("absent") << jsonDe("") << false;
    QTest::newRow("null") << jsonDe("null") << false;
    QTest::newRow("faux") << jsonDe("false") << false;
    QTest::newRow("zero") << jsonDe("0") << false;
    QTest::newRow("deux") << jsonDe("2") << false;
    QTest::newRow("presque un") << jsonDe("1.0000001") << false;
    QTest::newRow("TRUE") << jsonDe(R"("TRUE")") << false;
    QTest::newRow("oui") << jsonDe(R"("oui")") << false;
    QTest::newRow("yes") << jsonDe(R"("yes")") << false;
    QTest::newRow("true entoure de blancs") << jsonDe(R"(" true ")") << false;
    QTest::newRow("texte 1.0") << jsonDe(R"("1.0")") << false;
    QTest::newRow("tableau de vrai") << jsonDe("[true]") << false;
}

void TestModeles::lectureBooleen()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(bool, attendu);
    QCOMPARE(booleen(valeur), attendu);
}

void TestModeles::lectureTexte_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<Optionnel>("attendu");

    QTest::newRow("absent") << jsonDe("") << Optionnel();
    QTest::newRow("null") << jsonDe("null") << Optionnel();
    QTest::newRow("vide") << jsonDe(R"("")") << Optionnel();
    QTest::newRow("blanc") << jsonDe(R"("  \t\n")") << Optionnel();
    QTest::newRow("espaces insecables") << jsonDe(R"("\u00a0Zoé\u202f")") << Optionnel(u"Zoé"_s);
    QTest::newRow("texte rogne") << jsonDe(R"(" Léa ")") << Optionnel(u"Léa"_s);
    QTest::newRow("entier") << jsonDe("12") << Optionnel(u"12"_s);
    QTest::newRow("entier ecrit en reel") << jsonDe("12.0") << Optionnel(u"12"_s);
    QTest::newRow("negatif") << jsonDe("-3") << Optionnel(u"-3"_s);
    QTest::newRow("reel") << jsonDe("12.5") << Optionnel(u"12.5"_s);
    QTest::newRow("reel court") << jsonDe("0.1") << Optionnel(u"0.1"_s);
    QTest::newRow("grand reel") << jsonDe("1e20") << Optionnel(u"1e+20"_s);
    QTest::newRow("plus grand entier") << jsonDe("9223372036854775807") << Optionnel(u"9223372036854775807"_s);
    QTest::newRow("entier au-dela de 2^53") << jsonDe("4611686018427387905") << Optionnel(u"4611686018427387905"_s);
    QTest::newRow("vrai") << jsonDe("true") << Optionnel(u"true"_s);
    QTest::newRow("faux") << jsonDe("false") << Optionnel(u"false"_s);
    QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << Optionnel(u"NaN"_s);
    QTest::newRow("-infini") << QJsonValue(-infini) << Optionnel(u"-Infinity"_s);
    QTest::newRow("tableau") << jsonDe(R"([1, "a", null])") << Optionnel(uR"([1,"a",null])"_s);
    QTest::newRow("objet") << jsonDe(R"({"a": {"b": 2.5}})") << Optionnel(uR"({"a":{"b":2.5}})"_s);
    QTest::newRow("imbrication profonde") << jsonDe(tableauImbrique(1000))
                                          << Optionnel(QString::fromLatin1(tableauImbrique(1000)));
}

void TestModeles::lectureTexte()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(Optionnel, attendu);
    QCOMPARE(texte(valeur), attendu);
}

void TestModeles::lectureEntier_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<qint64>("attendu");

    QTest::newRow("entier") << jsonDe("42") << qint64(42);
    QTest::newRow("3.99") << jsonDe("3.99") << qint64(3);
    QTest::newRow("4.9") << jsonDe("4.9") << qint64(4);
    QTest::newRow("-4.9") << jsonDe("-4.9") << qint64(-4);
    QTest::newRow("entier exact au-dela de 2^53") << jsonDe("4611686018427387905") << qint64(4611686018427387905);
    QTest::newRow("plus grand entier") << jsonDe("9223372036854775807") << plusGrand;
    QTest::newRow("plus petit entier") << jsonDe("-9223372036854775808") << plusPetit;
    QTest::newRow("nombre au-dela de 64 bits") << jsonDe("12345678901234567890") << plusGrand;
    QTest::newRow("reel enorme") << jsonDe("1e300") << plusGrand;
    QTest::newRow("reel enorme negatif") << jsonDe("-1e300") << plusPetit;
    QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << qint64(0);
    QTest::newRow("infini") << QJsonValue(infini) << plusGrand;
    QTest::newRow("texte") << jsonDe(R"("12")") << qint64(12);
    QTest::newRow("texte avec blancs et signe") << jsonDe(R"(" -7 ")") << qint64(-7);
    QTest::newRow("texte signe plus") << jsonDe(R"("+5")") << qint64(5);
    QTest::newRow("texte zeros de tete") << jsonDe(R"("007")") << qint64(7);
    QTest::newRow("texte reel") << jsonDe(R"("4.5")") << qint64(0);
    QTest::newRow("texte exposant") << jsonDe(R"("1e3")") << qint64(0);
    QTest::newRow("texte hexadecimal") << jsonDe(R"("0x1F")") << qint64(0);
    QTest::newRow("texte deux signes") << jsonDe(R"("--5")") << qint64(0);
    QTest::newRow("texte espace interieur") << jsonDe(R"("1 000")") << qint64(0);
    QTest::newRow("texte chiffres arabes") << jsonDe(R"("\u0663")") << qint64(0);
    QTest::newRow("texte plus grand entier") << jsonDe(R"("9223372036854775807")") << plusGrand;
    QTest::newRow("texte plus petit entier") << jsonDe(R"("-9223372036854775808")") << plusPetit;
    QTest::newRow("texte au-dela de 64 bits") << jsonDe(R"("9223372036854775808")") << qint64(0);
    QTest::newRow("texte tres long") << jsonDe(R"("99999999999999999999999999999")") << qint64(0);
    QTest::newRow("texte six") << jsonDe(R"("six")") << qint64(0);
    QTest::newRow("booleen") << jsonDe("true") << qint64(0);
    QTest::newRow("absent") << jsonDe("") << qint64(0);
    QTest::newRow("null") << jsonDe("null") << qint64(0);
    QTest::newRow("tableau") << jsonDe("[5]") << qint64(0);
}

void TestModeles::lectureEntier()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(qint64, attendu);
    QCOMPARE(entier(valeur), attendu);
}

void TestModeles::lectureCarte_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<QJsonObject>("attendu");

    QTest::newRow("objet") << jsonDe(R"({"a": 1, "b": [2]})") << objetDe(R"({"a": 1, "b": [2]})");
    QTest::newRow("tableau") << jsonDe(R"([{"a": 1}])") << QJsonObject();
    QTest::newRow("texte") << jsonDe(R"("{}")") << QJsonObject();
    QTest::newRow("null") << jsonDe("null") << QJsonObject();
    QTest::newRow("absent") << jsonDe("") << QJsonObject();
}

void TestModeles::lectureCarte()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(QJsonObject, attendu);
    QCOMPARE(carteDe(valeur), attendu);
}

void TestModeles::lectureListeDeCartes_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<QList<QJsonObject>>("attendu");

    QTest::newRow("melange") << jsonDe(R"([{"a": 1}, 5, null, "x", [], {"b": 2}])")
                             << QList<QJsonObject>{objetDe(R"({"a": 1})"), objetDe(R"({"b": 2})")};
    QTest::newRow("vide") << jsonDe("[]") << QList<QJsonObject>();
    QTest::newRow("objet") << jsonDe(R"({"a": {"b": 1}})") << QList<QJsonObject>();
    QTest::newRow("null") << jsonDe("null") << QList<QJsonObject>();
    QTest::newRow("absent") << jsonDe("") << QList<QJsonObject>();
}

void TestModeles::lectureListeDeCartes()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(QList<QJsonObject>, attendu);
    QCOMPARE(listeDeCartes(valeur), attendu);
}

void TestModeles::initiale_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("accent precompose") << u"  émile"_s << u"É"_s;
    QTest::newRow("accent combinant") << u"e\u0301mile"_s << u"E\u0301"_s;
    QTest::newRow("vide") << QString() << u"?"_s;
    QTest::newRow("blanc") << u" \t\u202f "_s << u"?"_s;
    QTest::newRow("chiffre") << u"8 ans"_s << u"8"_s;
    QTest::newRow("eszett") << u"ßa"_s << u"SS"_s;
    QTest::newRow("ligature") << u"\uFB01lou"_s << u"FI"_s;
    QTest::newRow("digramme") << u"\u01C6emal"_s << u"\u01C4"_s;
    QTest::newRow("hors plan de base") << u"\U0001D4B6x"_s << u"\U0001D4B6"_s;
    QTest::newRow("famille emoji") << u"\U0001F468\u200D\U0001F469\u200D\U0001F467 Martin"_s
                                   << u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_s;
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
    QLocale::setDefault(avant);
    QCOMPARE(initiale, u"I"_s);
}

void TestModeles::typeDeCompte_data()
{
    QTest::addColumn<QJsonObject>("objet");
    QTest::addColumn<TypeDeCompte>("attendu");

    const TypeDeCompte parDefaut{.cle = u"familial"_s, .libelle = u"Espace"_s};
    auto avecLongueur = [&](std::optional<std::int64_t> longueur) {
        TypeDeCompte t = parDefaut;
        t.longueurCode = longueur;
        return t;
    };
    QTest::newRow("longueur en texte") << objetDe(R"({"longueur_code": "6"})") << avecLongueur(6);
    QTest::newRow("longueur illisible") << objetDe(R"({"longueur_code": "six"})") << avecLongueur(0);
    QTest::newRow("longueur null") << objetDe(R"({"longueur_code": null})") << avecLongueur(std::nullopt);
    QTest::newRow("vide") << QJsonObject() << parDefaut;
    QTest::newRow("complet")
        << objetDe(R"({"id": "scolaire", "cle": "autre", "libelle": " Classe ", "description": "Pour l’école",
                      "longueur_code": 4, "pictogramme": "school"})")
        << TypeDeCompte{.cle = u"scolaire"_s, .libelle = u"Classe"_s, .description = u"Pour l’école"_s,
                        .longueurCode = 4, .pictogramme = u"school"_s};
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

    QTest::newRow("identifiant numerique de repli")
        << objetDe(R"({"membre_id": 7, "prenom_affiche": " Léa "})")
        << std::optional(Membre{.id = u"7"_s, .prenom = u"Léa"_s, .codeType = u"chiffres"_s});
    QTest::newRow("a_un_code null") << objetDe(R"({"id": "3", "a_un_code": null})") << std::optional(base);
    QTest::newRow("a_un_code 0") << objetDe(R"({"id": "3", "a_un_code": 0})") << std::optional(sansCode);
    QTest::newRow("a_un_code texte") << objetDe(R"({"id": "3", "a_un_code": "non"})") << std::optional(sansCode);
    QTest::newRow("id blanc sans repli") << objetDe(R"({"id": "  ", "prenom": "Léa"})") << std::optional<Membre>();
    QTest::newRow("id null sans repli") << objetDe(R"({"id": null})") << std::optional<Membre>();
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
    QTest::newRow("scolaire, membres meles")
        << objetDe(R"({"espace": {"id": 12, "type_compte": "scolaire"},
                      "membres": [{"id": 1}, 5, {"prenom": "Sans id"}]})")
        << std::optional(OuvertureEspace{.espace = {u"Espace"_s, u"scolaire"_s}, .membres = {un}})
        << false;
    QTest::newRow("familial memorise, ordre garde")
        << objetDe(R"({"espace": {"id": "e", "libelle": "Les Martin", "type_compte": "Scolaire"},
                      "membres": [{"id": "b"}, {"id": "a"}], "appareil_memorise": true})")
        << std::optional(OuvertureEspace{
               .espace = {u"Les Martin"_s, u"Scolaire"_s},
               .membres = {Membre{.id = u"b"_s, .prenom = u"Membre"_s, .codeType = u"chiffres"_s},
                           Membre{.id = u"a"_s, .prenom = u"Membre"_s, .codeType = u"chiffres"_s}},
               .appareilMemorise = true})
        << true;
    QTest::newRow("membres pas un tableau")
        << objetDe(R"({"espace": {"id": "e"}, "membres": {"id": 1}})")
        << std::optional(OuvertureEspace{.espace = {u"Espace"_s, u"familial"_s}}) << true;
    QTest::newRow("espace sans id") << objetDe(R"({"espace": {"libelle": "X"}, "membres": [{"id": 1}]})")
                                    << std::optional<OuvertureEspace>() << true;
    QTest::newRow("espace pas un objet") << objetDe(R"({"espace": [{"id": 1}]})")
                                         << std::optional<OuvertureEspace>() << true;
    QTest::newRow("sans espace") << objetDe(R"({"id": 1, "membres": [{"id": 1}]})")
                                 << std::optional<OuvertureEspace>() << true;
}

void TestModeles::ouvertureEspace()
{
    QFETCH(QJsonObject, reponse);
    QFETCH(std::optional<OuvertureEspace>, attendu);
    QFETCH(bool, familiale);

    QCOMPARE(OuvertureEspace::depuisJson(reponse), attendu);
    const std::optional<Espace> espace = Espace::depuisJson(reponse);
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

    QTest::newRow("defauts") << objetDe(R"({"id": 4})")
                             << std::optional(Profil{u"Profil"_s, std::nullopt, u"EUR"_s});
    QTest::newRow("complet") << objetDe(R"({"id": "p", "prenom": "Inès", "age": "12", "devise_affichage": "XOF",
                                           "role": "enfant", "avatar": "x"})")
                             << std::optional(Profil{u"Inès"_s, 12, u"XOF"_s});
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
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<Pouvoirs>("attendu");

    QTest::newRow("pas un objet") << jsonDe(R"([{"administrateur": true}])") << Pouvoirs{};
    QTest::newRow("absent") << jsonDe("") << Pouvoirs{};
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

    QTest::newRow("id de repli, prix en texte")
        << objetDe(R"({"id": "ABC", "prix": "12.5", "variation_pct": -1})")
        << std::optional(Instrument{u"ABC"_s, u"ABC"_s, 12.5, -1.0, std::nullopt});
    QTest::newRow("variation null, repli sur le pourcentage")
        << objetDe(R"({"symbole": "X", "variation": null, "variation_pct": 2})")
        << std::optional(Instrument{u"X"_s, u"X"_s, 0.0, 2.0, std::nullopt});
    QTest::newRow("variation prioritaire")
        << objetDe(R"({"symbole": "X", "nom": "Xeno", "variation": "0.5", "variation_pct": 2, "secteur": "Tech"})")
        << std::optional(Instrument{u"X"_s, u"Xeno"_s, 0.0, 0.5, u"Tech"_s});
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
    auto modifiee = [&](auto modifier) {
        CarteBancaire carte = parDefaut;
        modifier(carte);
        return carte;
    };

    QTest::newRow("pas un objet") << jsonDe(R"("carte")") << parDefaut << false << Optionnel();
    QTest::newRow("etat gelee") << jsonDe(R"({"etat": "gelee"})")
                                << modifiee([](auto &c) { c.etat = u"gelee"_s; }) << true << Optionnel();
    QTest::newRow("etat Gelee") << jsonDe(R"({"etat": "Gelee"})")
                                << modifiee([](auto &c) { c.etat = u"Gelee"_s; }) << false << Optionnel();
    QTest::newRow("drapeau texte 1") << jsonDe(R"({"gelee": "1", "etat": "active"})")
                                     << modifiee([](auto &c) { c.geleeDeclaree = true; c.etat = u"active"_s; })
                                     << true << Optionnel();
    QTest::newRow("drapeau faux, etat gelee") << jsonDe(R"({"gelee": false, "etat": "gelee"})")
                                              << modifiee([](auto &c) { c.geleeDeclaree = false; c.etat = u"gelee"_s; })
                                              << true << Optionnel();
    QTest::newRow("drapeau null") << jsonDe(R"({"gelee": null, "sans_contact": null, "plafond": null})")
                                  << parDefaut << false << Optionnel();
    QTest::newRow("gamme rognee") << jsonDe(R"({"gamme": " gold "})")
                                  << modifiee([](auto &c) { c.gamme = u"gold"_s; }) << false << Optionnel(u"GOLD"_s);
    QTest::newRow("gamme blanche") << jsonDe(R"({"gamme": "   "})") << parDefaut << false << Optionnel();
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
    QCOMPARE(carte, attendu);
    QCOMPARE(carte.gelee(), gelee);
    QCOMPARE(carte.gammeAffichee(), gammeAffichee);
}

QTEST_GUILESS_MAIN(TestModeles)
#include "test_modeles.moc"
