-- Statutory reporting: the income sub-kinds of the advance personal-income-
-- tax returns with their rates (podprihodi, read only), the returns of a
-- client-year (epdd1) and their payee lines (epdd2). They hold the columns
-- the farm buy-off reads and writes; the tax-forms window adds the rest.
-- Amounts are whole denars kept in the money columns.

CREATE TABLE podprihodi (
  idpodprihodi INT NOT NULL AUTO_INCREMENT,
  prihod_kodc VARCHAR(10) NOT NULL DEFAULT '',
  podprih_kod INT NOT NULL DEFAULT 0,
  podprih_kodc VARCHAR(12) NOT NULL DEFAULT '',
  procent INT NOT NULL DEFAULT 0,
  procent1 DECIMAL(9,4) NOT NULL DEFAULT 0,
  granica1 INT NOT NULL DEFAULT 0,
  poslob DECIMAL(9,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idpodprihodi),
  KEY podprihodi_code (podprih_kodc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE epdd1 (
  idepdd1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  broj INT NOT NULL DEFAULT 0,
  data DATE NULL,
  zabeleska VARCHAR(45) NOT NULL DEFAULT '',
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  dataod DATE NULL,
  datado DATE NULL,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  pdd DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idepdd1),
  UNIQUE KEY epdd1_number (knig, client, godina, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE epdd2 (
  idepdd2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  broj INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  prihod_kodc VARCHAR(10) NOT NULL DEFAULT '',
  podprih_kod INT NOT NULL DEFAULT 0,
  podprih_kodc VARCHAR(12) NOT NULL DEFAULT '',
  opis VARCHAR(45) NOT NULL DEFAULT '',
  avans DECIMAL(18,4) NOT NULL DEFAULT 0,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  bezdan DECIMAL(18,4) NOT NULL DEFAULT 0,
  pdd DECIMAL(18,4) NOT NULL DEFAULT 0,
  isddv SMALLINT NOT NULL DEFAULT 0,
  ddv DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idepdd2),
  KEY epdd2_return (knig, client, godina, broj),
  KEY epdd2_payee (knig, client, godina, firma)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
