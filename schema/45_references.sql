-- Reference copies the price, discount and order windows read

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

/* The shop's brands as the server sends them (reference copy of BRAND). */
CREATE TABLE CUT_BRAND (
  ID INTEGER NOT NULL PRIMARY KEY,
  SKEY VARCHAR(100),
  NAME VARCHAR(255),
  DESCR BLOB SUB_TYPE 1,
  KIND_KEY VARCHAR(100),
  PARAMS VARCHAR(255),
  SEO_CODE VARCHAR(255),
  POS INTEGER DEFAULT 0
);
CREATE GENERATOR GEN_CUT_BRAND_ID;
