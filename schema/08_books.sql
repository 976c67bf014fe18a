-- The income and expense book: kinds of income and expense (one list per
-- tenant, also the VAT book's cost kinds), the months of a client-year, one
-- row per unit and month with the unit's expense totals, and the book's
-- lines. Amounts are whole denars kept in the money columns.

CREATE TABLE IF NOT EXISTS es_trosvid (
  ides_trosvid INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vid_tros VARCHAR(8) NOT NULL DEFAULT '',
  opis_tros VARCHAR(45) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 100,
  tros SMALLINT NOT NULL DEFAULT 1,
  prih SMALLINT NOT NULL DEFAULT 0,
  ddv1 SMALLINT NOT NULL DEFAULT 0,
  col INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ides_trosvid),
  KEY es_trosvid_tenant (knig, red),
  KEY es_trosvid_code (knig, vid_tros)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS es_mesec (
  ides_mesec INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mesec INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ides_mesec),
  UNIQUE KEY es_mesec_month (knig, client, godina, mesec)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS es_mesedin (
  ides_mesedin INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mesec INT NOT NULL DEFAULT 0,
  edin VARCHAR(8) NOT NULL DEFAULT '',
  promet1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  promet2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  promet DECIMAL(18,4) NOT NULL DEFAULT 0,
  prihod1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  prihod2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  prihod DECIMAL(18,4) NOT NULL DEFAULT 0,
  rashod1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  rashod2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  rashod DECIMAL(18,4) NOT NULL DEFAULT 0,
  dobivka1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  dobivka2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  dobivka DECIMAL(18,4) NOT NULL DEFAULT 0,
  ddv DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (ides_mesedin),
  KEY es_mesedin_month (knig, client, godina, mesec, edin)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS es_promet (
  ides_promet INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mesec INT NOT NULL DEFAULT 0,
  edin VARCHAR(8) NOT NULL DEFAULT '',
  vid_tros VARCHAR(8) NOT NULL DEFAULT '',
  promet1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  promet2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  prihod1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  prihod2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  rashod1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  rashod2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  ddv DECIMAL(18,4) NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(22) NOT NULL DEFAULT '',
  opis VARCHAR(80) NOT NULL DEFAULT '',
  PRIMARY KEY (ides_promet),
  KEY es_promet_month (knig, client, godina, mesec, edin, vid_tros),
  KEY es_promet_unit (knig, client, godina, edin, mesec)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The VAT invoice book: one row per invoice of a book kind (kvif_vid) of a
-- client-year. Rows are numbered per kind and year; the number is taken
-- under a lock in the transaction that inserts the row.
CREATE TABLE IF NOT EXISTS kvif_dok (
  idkvif_dok INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  vid_knig VARCHAR(5) NOT NULL DEFAULT '',
  no INT NOT NULL DEFAULT 0,
  mes INT NOT NULL DEFAULT 0,
  data DATE NULL,
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(22) NOT NULL DEFAULT '',
  faktura VARCHAR(45) NOT NULL DEFAULT '',
  vid_tros VARCHAR(5) NOT NULL DEFAULT '',
  iznos DECIMAL(18,4) NOT NULL DEFAULT 0,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  ddv1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  ddv2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  valuta DATE NULL,
  plateno DECIMAL(18,4) NOT NULL DEFAULT 0,
  opis_fakt VARCHAR(250) NOT NULL DEFAULT '',
  opis_plat VARCHAR(250) NOT NULL DEFAULT '',
  ddv_odb SMALLINT NOT NULL DEFAULT 1,
  tmst DATETIME NULL,
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  svaluta VARCHAR(5) NOT NULL DEFAULT '',
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idkvif_dok),
  UNIQUE KEY kvif_dok_no (knig, client, godina, vid_knig, no),
  KEY kvif_dok_date (knig, client, godina, vid_knig, data),
  KEY kvif_dok_invoice (knig, client, godina, vid_knig, firma, faktura)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
