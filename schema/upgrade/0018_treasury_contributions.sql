-- The treasury contribution reference for an installation made before it, as in 06_money.sql.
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
