-- The recurring obligations for an installation made before them, as in 06_money.sql.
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
