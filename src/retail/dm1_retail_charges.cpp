// The guards of the sales days and the direct charges of persons.

#include "retail/dm1_retail.h"

namespace kovra::retail {

void Dm1Retail::initCharges()
{
    Qdok3b.setConnection(&m_conn);
    Qdok3b.setObjectName(QStringLiteral("Qdok3b"));
}

} // namespace kovra::retail
