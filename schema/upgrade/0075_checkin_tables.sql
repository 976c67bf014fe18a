-- The operations of a work order and the time cards of the shop-floor
-- check-in, as in 15_verticals.sql, for an installation made before them.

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
