-- The vendor's help desk: tickets, their chat and the vendor's agents. It
-- lives in a database of its own on the help-desk server (settings
-- helpdesk.*), applied by `kovra-admin helpdesk`, never by the main schema
-- run. Tickets are numbered per year over all customers; the unique key
-- keeps two workstations from taking one number.
CREATE TABLE IF NOT EXISTS helpdesk1 (
  idhelpdesk1 INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  godina INT NOT NULL DEFAULT 0,
  tiket INT NOT NULL DEFAULT 0,
  odknig INT NOT NULL DEFAULT 0,
  zaclient INT NOT NULL DEFAULT 0,
  zagodina INT NOT NULL DEFAULT 0,
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  comp_id VARCHAR(20) NOT NULL DEFAULT '',
  datavreme DATETIME NULL,
  data DATE NULL,
  vreme TIME NULL,
  opisknig VARCHAR(25) NOT NULL DEFAULT '',
  opisuser VARCHAR(25) NOT NULL DEFAULT '',
  opisklient VARCHAR(25) NOT NULL DEFAULT '',
  mobilen VARCHAR(20) NOT NULL DEFAULT '',
  anydesk VARCHAR(20) NOT NULL DEFAULT '',
  itnost INT NOT NULL DEFAULT 0,
  vrateno TEXT NULL,
  vidproblem VARCHAR(180) NOT NULL DEFAULT '',
  problem TEXT NULL,
  faza INT NOT NULL DEFAULT 0,
  -- the screenshot file on the workstation (a whole temp path)
  screenfile VARCHAR(255) NOT NULL DEFAULT '',
  nep1 INT NOT NULL DEFAULT 0,
  nep2 INT NOT NULL DEFAULT 0,
  targetoper VARCHAR(5) NOT NULL DEFAULT '',
  firmainfo INT NOT NULL DEFAULT 0,
  vidtiket VARCHAR(5) NOT NULL DEFAULT '',
  otcena INT NOT NULL DEFAULT 0,
  imaslika SMALLINT NOT NULL DEFAULT 0,
  UNIQUE KEY helpdesk1_tiket (godina, tiket),
  KEY helpdesk1_place (odknig, comp_id, faza, data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The chat of a ticket, one row per post (vid 2). user_id is the
-- requester's for a requester's post and empty for an agent's.
CREATE TABLE IF NOT EXISTS helpdesk2 (
  idhelpdesk2 INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  vid INT NOT NULL DEFAULT 2,
  godina INT NOT NULL DEFAULT 0,
  tiket INT NOT NULL DEFAULT 0,
  datavreme DATETIME NULL,
  data DATE NULL,
  vreme TIME NULL,
  konverz TEXT NULL,
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  operator1 VARCHAR(5) NOT NULL DEFAULT '',
  operator2 VARCHAR(5) NOT NULL DEFAULT '',
  koj INT NOT NULL DEFAULT 0,
  emo INT NOT NULL DEFAULT 0,
  flag SMALLINT NOT NULL DEFAULT 0,
  procitano SMALLINT NOT NULL DEFAULT 0,
  reseno SMALLINT NOT NULL DEFAULT 0,
  KEY helpdesk2_tiket (godina, tiket, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The vendor's agents; the program only reads them.
CREATE TABLE IF NOT EXISTS help_oper (
  operator VARCHAR(5) NOT NULL PRIMARY KEY,
  ime_oper VARCHAR(45) NOT NULL DEFAULT '',
  aktiven SMALLINT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
