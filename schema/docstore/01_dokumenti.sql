-- The document store: whole files kept with the record they belong to. It
-- lives in a database of its own on the store server (setting docstore.*),
-- applied by `kovra-admin docstore`, never by the main schema run. Every
-- query names the installation's server channel, tenant and client.
CREATE TABLE IF NOT EXISTS dokumenti (
  iddokumenti INT NOT NULL AUTO_INCREMENT,
  server INT NOT NULL DEFAULT 0,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  -- origin code of the record; while unattached, the origin family
  poteklo VARCHAR(5) NOT NULL DEFAULT '',
  poteklo2 VARCHAR(5) NOT NULL DEFAULT '',
  vrska VARCHAR(50) NOT NULL DEFAULT '',
  grupa VARCHAR(45) NOT NULL DEFAULT '',
  obraboten SMALLINT NOT NULL DEFAULT 0,
  red INT NOT NULL DEFAULT 0,
  datavnes DATETIME NULL,
  godcuva INT NOT NULL DEFAULT 5,
  datadok DATE NULL,
  opis VARCHAR(120) NOT NULL DEFAULT '',
  mopis TEXT NULL,
  imefajl VARCHAR(180) NOT NULL DEFAULT '',
  extenzija VARCHAR(5) NOT NULL DEFAULT '',
  izvorenfolder VARCHAR(180) NOT NULL DEFAULT '',
  celdokument LONGBLOB NULL,
  zakl SMALLINT NOT NULL DEFAULT 0,
  arhbroj VARCHAR(45) NOT NULL DEFAULT '',
  size INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  dokbroj1 VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (iddokumenti),
  -- a record's files, a group's files, the unattached files of a family and
  -- the overview per origin code read these
  KEY dokumenti_record (server, knig, client, poteklo, vrska, obraboten),
  KEY dokumenti_group (server, knig, client, poteklo2, grupa, obraboten),
  KEY dokumenti_origin (server, knig, client, obraboten, poteklo, datavnes)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
