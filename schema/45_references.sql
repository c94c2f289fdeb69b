-- Reference copies the price and discount windows read

/* The shop's currencies as the server sends them (reference copy of CURRENCY). A sum in a currency is
   worth the sum times MULTIPLEX in the base currency when DIVISION is 0, the sum divided by it when 1. */
CREATE TABLE CUT_CURRENCY (
  ID INTEGER NOT NULL PRIMARY KEY,
  SKEY VARCHAR(100),
  NAME VARCHAR(255),
  MULTIPLEX DOUBLE PRECISION,
  DIVISION SMALLINT,
  POS INTEGER DEFAULT 0
);
CREATE GENERATOR GEN_CUT_CURRENCY_ID;
