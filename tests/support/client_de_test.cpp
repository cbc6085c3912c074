#include "client_de_test.h"

#include "certificats_de_test.h"

DelaisClient delaisCourts()
{
    return DelaisClient{.connexion = std::chrono::milliseconds(1000), .echelle = 0.05};
}

ClientDeTest::ClientDeTest(const QString &base, DelaisClient delais)
    : m_repertoireChemin(m_repertoire.path())
{
    ReglagesClient reglages;
    reglages.base = base;
    reglages.autorites = CertificatsDeTest::instance().autorites();
    reglages.repertoire = m_repertoireChemin;
    reglages.delais = delais;
    m_client = std::make_unique<ClientVelmarin>(std::move(reglages));
}
