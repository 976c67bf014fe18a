-- Vertical modules. For now only the paper mill's produced rolls, as far as
-- the goods area's barcode scanner reads them (a roll by its barcode: item,
-- serial number, quantity and class) and the sales area's reel workbooks
-- read them (a roll by its serial number: its coded identifications);
-- the paper-mill module adds the rest. The textile module's operation
-- catalogue, order head (its number of sizes) and design rows (pieces per
-- size), as far as production's code tables and material rules read them;
-- the textile module adds the rest.

CREATE TABLE IF NOT EXISTS proizv_pm (
  idproizv_pm INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  barcode VARCHAR(26) NOT NULL DEFAULT '',
  itemno VARCHAR(20) NOT NULL DEFAULT '',
  serialno VARCHAR(30) NOT NULL DEFAULT '',
  me4 DECIMAL(18,4) NOT NULL DEFAULT 0,
  klasa INT NOT NULL DEFAULT 0,
  barcode1 VARCHAR(20) NOT NULL DEFAULT '',
  barcode2 VARCHAR(20) NOT NULL DEFAULT '',
  reeldata VARCHAR(20) NOT NULL DEFAULT '',
  reelnumber VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idproizv_pm),
  KEY proizv_pm_barcode (knig, client, barcode),
  KEY proizv_pm_serialno (knig, client, serialno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_operacii (
  idrn_operacii INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  operacija INT NOT NULL DEFAULT 0,
  coper VARCHAR(30) NOT NULL DEFAULT '',
  opis VARCHAR(60) NOT NULL DEFAULT '',
  vrememin DECIMAL(18,4) NOT NULL DEFAULT 0,
  norma INT NOT NULL DEFAULT 0,
  cena INT NOT NULL DEFAULT 0,
  rezija SMALLINT NOT NULL DEFAULT 0,
  zbirno VARCHAR(80) NOT NULL DEFAULT '',
  PRIMARY KEY (idrn_operacii),
  KEY rn_operacii_client (knig, client, operacija),
  KEY rn_operacii_code (coper)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tex_nalog (
  idtex_nalog INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  rn_vid VARCHAR(5) NOT NULL DEFAULT '',
  orderno VARCHAR(20) NOT NULL DEFAULT '',
  corderno VARCHAR(45) NOT NULL DEFAULT '',
  nsize INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idtex_nalog),
  KEY tex_nalog_order (corderno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tex_dezeni (
  idtex_dezeni INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  rn_vid VARCHAR(5) NOT NULL DEFAULT '',
  orderno VARCHAR(20) NOT NULL DEFAULT '',
  corderno VARCHAR(45) NOT NULL DEFAULT '',
  ndez INT NOT NULL DEFAULT 0,
  kol0 INT NOT NULL DEFAULT 0,
  kol1 INT NOT NULL DEFAULT 0,
  kol2 INT NOT NULL DEFAULT 0,
  kol3 INT NOT NULL DEFAULT 0,
  kol4 INT NOT NULL DEFAULT 0,
  kol5 INT NOT NULL DEFAULT 0,
  kol6 INT NOT NULL DEFAULT 0,
  kol7 INT NOT NULL DEFAULT 0,
  kol8 INT NOT NULL DEFAULT 0,
  kol9 INT NOT NULL DEFAULT 0,
  kol10 INT NOT NULL DEFAULT 0,
  kol11 INT NOT NULL DEFAULT 0,
  kol12 INT NOT NULL DEFAULT 0,
  kol13 INT NOT NULL DEFAULT 0,
  kol14 INT NOT NULL DEFAULT 0,
  kol15 INT NOT NULL DEFAULT 0,
  kol16 INT NOT NULL DEFAULT 0,
  kol17 INT NOT NULL DEFAULT 0,
  kol18 INT NOT NULL DEFAULT 0,
  kol19 INT NOT NULL DEFAULT 0,
  kol20 INT NOT NULL DEFAULT 0,
  kol21 INT NOT NULL DEFAULT 0,
  kol22 INT NOT NULL DEFAULT 0,
  kol23 INT NOT NULL DEFAULT 0,
  kol24 INT NOT NULL DEFAULT 0,
  kol25 INT NOT NULL DEFAULT 0,
  kol26 INT NOT NULL DEFAULT 0,
  kol27 INT NOT NULL DEFAULT 0,
  kol28 INT NOT NULL DEFAULT 0,
  kol29 INT NOT NULL DEFAULT 0,
  kol30 INT NOT NULL DEFAULT 0,
  kol31 INT NOT NULL DEFAULT 0,
  kol32 INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idtex_dezeni),
  KEY tex_dezeni_order (corderno, ndez)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Operations of a work order: a row per operation of the catalogue the
-- order goes through, in the order of `red`; `cnoper` = corderno + "#" +
-- operation. Least form the furniture orders need; the textile module adds
-- its norms and prices.
CREATE TABLE IF NOT EXISTS rn_oper2 (
  idrn_oper2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  orderno VARCHAR(20) NOT NULL DEFAULT '',
  corderno VARCHAR(45) NOT NULL DEFAULT '',
  operacija INT NOT NULL DEFAULT 0,
  coper VARCHAR(30) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  cnoper VARCHAR(50) NOT NULL DEFAULT '',
  PRIMARY KEY (idrn_oper2),
  KEY rn_oper2_order (corderno, red),
  KEY rn_oper2_cnoper (cnoper)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Time and operation cards: one row per recorded mark of an operation of an
-- order (`bala` the mark: 1 start, 2 end at the furniture check-in). Least
-- form the check-in writes; the textile module adds workers, quantities and
-- pay.
CREATE TABLE IF NOT EXISTS tex_kartoni (
  idtex_kartoni INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  orderno VARCHAR(20) NOT NULL DEFAULT '',
  corderno VARCHAR(45) NOT NULL DEFAULT '',
  bala INT NOT NULL DEFAULT 0,
  operacija INT NOT NULL DEFAULT 0,
  barkod VARCHAR(25) NOT NULL DEFAULT '',
  tvreme DATETIME NULL,
  pocetok DATETIME NULL,
  kraj DATETIME NULL,
  PRIMARY KEY (idtex_kartoni),
  KEY tex_kartoni_mark (knig, client, orderno, bala, operacija),
  KEY tex_kartoni_order (corderno, operacija)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
