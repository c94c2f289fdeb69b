-- Reference lists: the checked-out sets GET_PROVIDER / PUT_PROVIDER (providers), GET_CURRENCY /
-- PUT_CURRENCY (currencies) and GET_KEY_VALUE / PUT_KEY_VALUE (the key sets with their keys and files,
-- the user keys with their values and rights, the stored server queries). IDs are the server's: the
-- check-out sets the generators.

/* The goods' suppliers; POS is the list order. */
CREATE TABLE PROVIDER (
  ID INTEGER NOT NULL PRIMARY KEY,
  SKEY VARCHAR(50),
  NAME VARCHAR(255),
  MANAGER VARCHAR(255),
  PHONES VARCHAR(255),
  EMAILS VARCHAR(255),
  STORE VARCHAR(255),
  SERV_ADDR VARCHAR(255),
  SERV_PHONE VARCHAR(255),
  NOTICE BLOB SUB_TYPE 1,
  POS INTEGER DEFAULT 0
);
CREATE GENERATOR GEN_PROVIDER_ID;

/* The shop's currencies. A sum in a currency is worth the sum times MULTIPLEX in the base currency when
   DIVISION is 0, the sum divided by it when 1. MULTIPLEX is money: the double nearest to four decimals. */
CREATE TABLE CURRENCY (
  ID INTEGER NOT NULL PRIMARY KEY,
  SKEY VARCHAR(100),
  NAME VARCHAR(255),
  MULTIPLEX DOUBLE PRECISION,
  DIVISION SMALLINT,
  POS INTEGER DEFAULT 0
);
CREATE GENERATOR GEN_CURRENCY_ID;

/* The tree of key sets and their folders (FOLDER 1; the tree table is the shell's): CODE is the KEY_SET_CODE
   of a set's keys. */
ALTER TABLE KEY_SET ADD CODE VARCHAR(50);

/* The keys of the sets, column for column as CUT_KEY_VALUE: the reference copy is rebuilt from this table
   with INSERT ... SELECT *. SYS_KEY 1 marks a key the program's code relies on. */
CREATE TABLE KEY_VALUE (
  ID INTEGER NOT NULL PRIMARY KEY,
  KEY_SET_CODE VARCHAR(50),
  KEY_NAME VARCHAR(50),
  VALUE_TXT BLOB SUB_TYPE 1,
  SYS_KEY SMALLINT DEFAULT 0,
  POS INTEGER DEFAULT 0
);
CREATE INDEX KEY_VALUE_SET ON KEY_VALUE (KEY_SET_CODE);
CREATE GENERATOR GEN_KEY_VALUE_ID;

/* The named constants of the site in the user key tree (USER_KEY), and who may edit the values of a user
   key: a staff group or a user. Rows of key 0 give access to every user key. */
CREATE TABLE USER_KEY_VALUE (
  ID INTEGER NOT NULL PRIMARY KEY,
  USER_KEY_ID INTEGER,
  CODE VARCHAR(100),
  NAME VARCHAR(255),
  DESCR BLOB SUB_TYPE 1,
  VALUE_TXT BLOB SUB_TYPE 1,
  POS INTEGER DEFAULT 0
);
CREATE INDEX USER_KEY_VALUE_KEY ON USER_KEY_VALUE (USER_KEY_ID);
CREATE GENERATOR GEN_USER_KEY_VALUE_ID;

CREATE TABLE USER_KEY_RIGHT (
  ID INTEGER NOT NULL PRIMARY KEY,
  USER_KEY_ID INTEGER,
  GROUP_ID INTEGER,
  USER_ID INTEGER
);
CREATE INDEX USER_KEY_RIGHT_KEY ON USER_KEY_RIGHT (USER_KEY_ID);
CREATE GENERATOR GEN_USER_KEY_RIGHT_ID;

/* The stored server queries the search dialogs offer: PLACE 0 the goods windows, 1 orders, 2 clients. */
CREATE TABLE SMART_FILTER (
  ID INTEGER NOT NULL PRIMARY KEY,
  PLACE SMALLINT DEFAULT 0,
  NAME VARCHAR(255),
  SQL_TXT BLOB SUB_TYPE 1,
  POS INTEGER DEFAULT 0
);
CREATE INDEX SMART_FILTER_PLACE ON SMART_FILTER (PLACE);
CREATE GENERATOR GEN_SMART_FILTER_ID;

/* A set's keys belong to it by its code: a new code takes them along, in the same transaction, unless
   another set still has the old code. */
SET TERM ^ ;
CREATE TRIGGER KEY_SET_CODE_KEYS FOR KEY_SET AFTER UPDATE AS
BEGIN
  IF (NEW.CODE IS DISTINCT FROM OLD.CODE AND OLD.CODE IS NOT NULL AND
      NOT EXISTS (SELECT 1 FROM KEY_SET WHERE CODE = OLD.CODE AND ID <> OLD.ID)) THEN
    UPDATE KEY_VALUE SET KEY_SET_CODE = NEW.CODE WHERE KEY_SET_CODE = OLD.CODE;
END^
SET TERM ; ^
