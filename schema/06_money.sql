-- Money: the tenant's currencies and cash-book cost kinds, and the cash book
-- (one book per client, year and currency: month and day sheets with their
-- entries). The own rate list is kursnalista (01_shell.sql).

CREATE TABLE devizi (
  iddevizi INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL,
  dev VARCHAR(5) NOT NULL,
  PRIMARY KEY (iddevizi),
  UNIQUE KEY devizi_code (knig, dev)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE bl_vidtros (
  idbl_vidtros INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL,
  vid_tros VARCHAR(8) NOT NULL DEFAULT '',
  opis_tros VARCHAR(45) NOT NULL DEFAULT '',
  konto1 VARCHAR(8) NOT NULL DEFAULT '',
  konto2 VARCHAR(8) NOT NULL DEFAULT '',
  vi SMALLINT NOT NULL DEFAULT 2,
  PRIMARY KEY (idbl_vidtros),
  KEY bl_vidtros_code (knig, vid_tros)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- A sheet: den 0 is the month's sheet, 1..31 a day's.
CREATE TABLE bl_mesec (
  idbl_mesec INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL,
  client INT NOT NULL,
  godina INT NOT NULL,
  dev VARCHAR(5) NOT NULL,
  mes INT NOT NULL,
  den INT NOT NULL DEFAULT 0,
  data1 DATE NULL,
  prethodna DECIMAL(18,4) NOT NULL DEFAULT 0,
  vlez DECIMAL(18,4) NOT NULL DEFAULT 0,
  izlez DECIMAL(18,4) NOT NULL DEFAULT 0,
  sostojba DECIMAL(18,4) NOT NULL DEFAULT 0,
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  PRIMARY KEY (idbl_mesec),
  UNIQUE KEY bl_mesec_sheet (knig, client, godina, dev, mes, den)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE bl_dnevnik (
  idbl_dnevnik INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL,
  client INT NOT NULL,
  godina INT NOT NULL,
  dev VARCHAR(5) NOT NULL,
  mes INT NOT NULL,
  den INT NOT NULL DEFAULT 0,
  data DATE NULL,
  tem1 INT NOT NULL DEFAULT 0,
  tem2 INT NOT NULL DEFAULT 0,
  opis VARCHAR(45) NOT NULL DEFAULT '',
  vlez DECIMAL(18,4) NOT NULL DEFAULT 0,
  izlez DECIMAL(18,4) NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(22) NOT NULL DEFAULT '##',
  baraj VARCHAR(15) NOT NULL DEFAULT '',
  vid_tros VARCHAR(8) NOT NULL DEFAULT '',
  konto VARCHAR(10) NOT NULL DEFAULT '',
  ckonto VARCHAR(20) NOT NULL DEFAULT '###',
  edin VARCHAR(5) NOT NULL DEFAULT '',
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  PRIMARY KEY (idbl_dnevnik),
  KEY bl_dnevnik_sheet (knig, client, dev, godina, mes, den, data),
  KEY bl_dnevnik_partner (knig, client, godina, cfirma)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Bank statements. Official accounts of public bodies (tenant's list): no
-- partner is ever taken from them.
CREATE TABLE crnismetki (
  idcrnismetki INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL,
  smetka VARCHAR(25) NOT NULL DEFAULT '',
  PRIMARY KEY (idcrnismetki),
  KEY crnismetki_account (knig, smetka)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Payment codes of the payment orders; read only (kovra-admin load-reference).
CREATE TABLE banki_sifri (
  idbanki_sifri INT NOT NULL AUTO_INCREMENT,
  sifra VARCHAR(5) NOT NULL,
  opis VARCHAR(70) NOT NULL DEFAULT '',
  PRIMARY KEY (idbanki_sifri),
  UNIQUE KEY banki_sifri_code (sifra)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The client's payer accounts: its treasury sub-accounts (the sub-account
-- the orders are paid from, the treasury account, the employee class of
-- payroll transfers) and, for the payments form, its bank accounts.
CREATE TABLE IF NOT EXISTS tris_podsm (
  idtris_podsm INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  podsmetka VARCHAR(20) NOT NULL DEFAULT '',
  smetka VARCHAR(20) NOT NULL DEFAULT '',
  benstaz VARCHAR(2) NOT NULL DEFAULT '0',
  podsm_ime VARCHAR(60) NOT NULL DEFAULT '',
  PRIMARY KEY (idtris_podsm),
  KEY tris_podsm_client (kn_cli)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Payment lists of a client and year (the treasury's and the banks'): the
-- list number, date and value date, the cycle among the lists of its day,
-- the total and count of the positive amounts, the pay month and the
-- signatory. vrska = kcg#broj.
CREATE TABLE IF NOT EXISTS tris_trans1 (
  idtris_trans1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  vrska VARCHAR(25) NOT NULL DEFAULT '',
  data DATE NULL,
  valuta DATE NULL,
  cikl INT NOT NULL DEFAULT 0,
  vkupno DECIMAL(18,4) NOT NULL DEFAULT 0,
  stavki INT NOT NULL DEFAULT 0,
  godmes VARCHAR(12) NOT NULL DEFAULT '',
  ovl SMALLINT NOT NULL DEFAULT 0,
  bezdata SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idtris_trans1),
  KEY tris_trans1_year (kcg, broj),
  KEY tris_trans1_key (vrska)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The payment orders of a list (vrska): payer sub-account, form, accounts,
-- program, purpose, recipient, amount in whole denars, value date.
CREATE TABLE IF NOT EXISTS tris_trans2 (
  idtris_trans2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  vrska VARCHAR(25) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  obrazec VARCHAR(4) NOT NULL DEFAULT '',
  podsmetka VARCHAR(20) NOT NULL DEFAULT '',
  konto VARCHAR(8) NOT NULL DEFAULT '',
  programa VARCHAR(4) NOT NULL DEFAULT '',
  cel VARCHAR(70) NOT NULL DEFAULT '',
  cel2 VARCHAR(70) NOT NULL DEFAULT '',
  sifra VARCHAR(8) NOT NULL DEFAULT '',
  iznos DECIMAL(18,4) NOT NULL DEFAULT 0,
  pr_naziv VARCHAR(70) NOT NULL DEFAULT '',
  pr_smet VARCHAR(20) NOT NULL DEFAULT '',
  pr_podsm VARCHAR(20) NOT NULL DEFAULT '',
  pr_konto VARCHAR(8) NOT NULL DEFAULT '',
  pr_prog VARCHAR(4) NOT NULL DEFAULT '',
  povbroj VARCHAR(24) NOT NULL DEFAULT '',
  nacin VARCHAR(2) NOT NULL DEFAULT '2',
  edb VARCHAR(15) NOT NULL DEFAULT '',
  banka VARCHAR(3) NOT NULL DEFAULT '',
  valuta2 DATE NULL,
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  instr VARCHAR(2) NOT NULL DEFAULT '',
  us1 VARCHAR(3) NOT NULL DEFAULT '',
  us2 VARCHAR(3) NOT NULL DEFAULT '',
  us3 VARCHAR(5) NOT NULL DEFAULT '',
  -- the transfer that wrote the order (empty: typed), so that running it
  -- again replaces its orders instead of adding them twice
  izvor VARCHAR(24) NOT NULL DEFAULT '',
  PRIMARY KEY (idtris_trans2),
  KEY tris_trans2_list (vrska)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The client's payees of payroll obligations: obligation code and the
-- partner paid.
CREATE TABLE IF NOT EXISTS tris_prid (
  idtris_prid INT NOT NULL AUTO_INCREMENT,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  opis VARCHAR(25) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idtris_prid),
  KEY tris_prid_client (kn_cli, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Recurring obligations: what a firm bills a partner every month (its least
-- form: the columns the account with the vendor and the take-over of a
-- client read and write). knig2 is the tenant billed for the program;
-- gotovinski 0 an invoiced obligation.
CREATE TABLE IF NOT EXISTS obvrski (
  idobvrski INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(30) NOT NULL DEFAULT '',
  knig2 INT NOT NULL DEFAULT 0,
  iznos2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mesec INT NOT NULL DEFAULT 0,
  gotovinski SMALLINT NOT NULL DEFAULT 0,
  KEY obvrski_client (knig, client, firma),
  KEY obvrski_billed (knig, client, knig2)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The accounting-fee calculator: the fee kinds (read only, installation
-- data), the tenant's price list per kind (vogodina above 0: that many units a
-- year, prorated by the period) and each client's fee rows (dali 1 = charged).
CREATE TABLE IF NOT EXISTS knig_calc0 (
  vid VARCHAR(8) NOT NULL,
  opis VARCHAR(45) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  PRIMARY KEY (vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS knig_calc1 (
  idknig_calc1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vid VARCHAR(8) NOT NULL DEFAULT '',
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  vogodina INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idknig_calc1),
  UNIQUE KEY knig_calc1_kind (knig, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS knig_calc2 (
  idknig_calc2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  vid VARCHAR(8) NOT NULL DEFAULT '',
  kol DECIMAL(18,4) NOT NULL DEFAULT 0,
  dali SMALLINT NOT NULL DEFAULT 1,
  koef DECIMAL(18,4) NOT NULL DEFAULT 1,
  PRIMARY KEY (idknig_calc2),
  UNIQUE KEY knig_calc2_kind (knig, client, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The rest of the recurring obligations: the note, the billed item and its
-- prices without and with VAT, the period in months, the month billed before
-- the last invoice run (mesec2, godina2), that run's date and invoice, the
-- line's opening text, the reverse-charge mark and the subscription texts.
ALTER TABLE obvrski
  ADD COLUMN IF NOT EXISTS opis VARCHAR(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS itemno VARCHAR(15) NOT NULL DEFAULT '1',
  ADD COLUMN IF NOT EXISTS iznos1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS period INT NOT NULL DEFAULT 1,
  ADD COLUMN IF NOT EXISTS mesec2 INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS godina2 INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS posl_data DATE NULL,
  ADD COLUMN IF NOT EXISTS faktura INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS opis2 VARCHAR(250) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS c32 SMALLINT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS kol INT NOT NULL DEFAULT 1,
  ADD COLUMN IF NOT EXISTS licenca1 VARCHAR(100) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS licenca2 VARCHAR(100) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS licenca3 VARCHAR(100) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS comps INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS note VARCHAR(100) NOT NULL DEFAULT '';

-- The treasury's payees of payroll contributions, common to every tenant and
-- read only: per obligation code (1..5 the contributions, 21..24 the interest
-- on them, 100 the personal income tax) its name, the two parts of the
-- budget's revenue account around the client's municipality code, and the
-- expense and revenue accounts a new payee partner takes.
CREATE TABLE IF NOT EXISTS tris_pridonesi (
  idtris_pridonesi INT NOT NULL AUTO_INCREMENT,
  broj INT NOT NULL DEFAULT 0,
  opis VARCHAR(45) NOT NULL DEFAULT '',
  smet1 VARCHAR(10) NOT NULL DEFAULT '',
  smet2 VARCHAR(10) NOT NULL DEFAULT '',
  rashodno VARCHAR(10) NOT NULL DEFAULT '',
  prihodno VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (idtris_pridonesi),
  UNIQUE KEY tris_pridonesi_broj (broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
