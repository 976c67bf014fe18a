-- Loyalty cards of a client's shops. A kind carries the discount a retail
-- bill paid with its card gets and the validity new cards of the kind take;
-- cards are numbered per kind from 1. A retail bill names the card it was
-- paid with in dok3.vid_kart and dok3.broj_kart.

CREATE TABLE IF NOT EXISTS karticka_vid (
  idkarticka_vid INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  red INT NOT NULL DEFAULT 0,
  vid_kart VARCHAR(8) NOT NULL DEFAULT '',
  opis_kart VARCHAR(30) NOT NULL DEFAULT '',
  popust INT NOT NULL DEFAULT 0,
  kriterium INT NOT NULL DEFAULT 0,
  vaznost DATE NULL,
  PRIMARY KEY (idkarticka_vid),
  KEY karticka_vid_client (knig, client, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- zbirno is the holder's search text (name, address, place, telephone and
-- e-mail as their search key). A card number is taken once per tenant,
-- client and kind.
CREATE TABLE IF NOT EXISTS karticka_broj (
  idkarticka_broj INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  vid_kart VARCHAR(8) NOT NULL DEFAULT '',
  broj_kart INT NOT NULL DEFAULT 0,
  barkod VARCHAR(20) NOT NULL DEFAULT '',
  izdadena DATE NULL,
  vaznost DATE NULL,
  promet INT NOT NULL DEFAULT 0,
  vazecka SMALLINT NOT NULL DEFAULT 1,
  kupuvac VARCHAR(30) NOT NULL DEFAULT '',
  adresa VARCHAR(40) NOT NULL DEFAULT '',
  mesto VARCHAR(25) NOT NULL DEFAULT '',
  tel VARCHAR(25) NOT NULL DEFAULT '',
  mail VARCHAR(60) NOT NULL DEFAULT '',
  data_r DATE NULL,
  zbirno VARCHAR(150) NOT NULL DEFAULT '',
  PRIMARY KEY (idkarticka_broj),
  UNIQUE KEY karticka_broj_number (knig, client, vid_kart, broj_kart),
  KEY karticka_broj_barkod (knig, client, barkod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
