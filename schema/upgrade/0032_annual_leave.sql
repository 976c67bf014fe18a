-- The annual-leave criteria and the year's annual-leave lists, as in
-- 12_hr_assets.sql.

-- Annual-leave criteria of a client: the years of service (krit1..krit6)
-- and the extra days each gives (dn1..dn6); dn0 is kept and unused.
CREATE TABLE IF NOT EXISTS pl_obrazec0 (
  idpl_obrazec0 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  krit1 INT NOT NULL DEFAULT 1,
  krit2 INT NOT NULL DEFAULT 5,
  krit3 INT NOT NULL DEFAULT 10,
  krit4 INT NOT NULL DEFAULT 15,
  krit5 INT NOT NULL DEFAULT 20,
  krit6 INT NOT NULL DEFAULT 25,
  dn0 INT NOT NULL DEFAULT 1,
  dn1 INT NOT NULL DEFAULT 1,
  dn2 INT NOT NULL DEFAULT 2,
  dn3 INT NOT NULL DEFAULT 3,
  dn4 INT NOT NULL DEFAULT 4,
  dn5 INT NOT NULL DEFAULT 5,
  dn6 INT NOT NULL DEFAULT 6,
  PRIMARY KEY (idpl_obrazec0),
  UNIQUE KEY pl_obrazec0_client (knig, client)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The year's annual-leave list: one row per employee, client and year with
-- the entitlement (den0 base days, den1..den6 extra days for years of
-- service, at most one not 0, and the days entered by hand) and the days
-- used by the employee's leave parts.
CREATE TABLE IF NOT EXISTS pl_obrazec1 (
  idpl_obrazec1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  sifra INT NOT NULL DEFAULT 0,
  csifra VARCHAR(24) NOT NULL DEFAULT '',
  edin VARCHAR(10) NOT NULL DEFAULT '',
  den0 INT NOT NULL DEFAULT 0,
  den1 INT NOT NULL DEFAULT 0,
  den2 INT NOT NULL DEFAULT 0,
  den3 INT NOT NULL DEFAULT 0,
  den4 INT NOT NULL DEFAULT 0,
  den5 INT NOT NULL DEFAULT 0,
  den6 INT NOT NULL DEFAULT 0,
  slozenost INT NOT NULL DEFAULT 0,
  uslovi INT NOT NULL DEFAULT 0,
  zdrav INT NOT NULL DEFAULT 0,
  vkup_odmor INT NOT NULL DEFAULT 0,
  isk_odmor INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idpl_obrazec1),
  UNIQUE KEY pl_obrazec1_employee (knig, client, godina, sifra)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
