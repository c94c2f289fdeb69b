-- Topics and info fields

/* The info fields and their folders (the tree table INFO of the shell's section, set GET_INFO_VALUE /
   PUT_INFO_VALUE) with the columns the info fields manager edits: a field's TYPE_KEY starting with "kSet" takes
   values from INFO_VALUE, one starting with "kDecimal" one number. CUT_INFO is the reference copy the goods
   windows read; it is rebuilt with "INSERT INTO CUT_INFO SELECT * FROM INFO", so both tables keep one column
   order: the same columns added in the same order here. */
ALTER TABLE INFO ADD SKEY VARCHAR(100), ADD DESCR BLOB SUB_TYPE 1, ADD KIND_KEY VARCHAR(50), ADD TYPE_KEY VARCHAR(50),
  ADD IN_TOPIC SMALLINT DEFAULT 0, ADD IN_GOODS SMALLINT DEFAULT 0, ADD SEO_CODE VARCHAR(255);
ALTER TABLE CUT_INFO ADD SKEY VARCHAR(100), ADD DESCR BLOB SUB_TYPE 1, ADD KIND_KEY VARCHAR(50),
  ADD TYPE_KEY VARCHAR(50), ADD IN_TOPIC SMALLINT DEFAULT 0, ADD IN_GOODS SMALLINT DEFAULT 0,
  ADD SEO_CODE VARCHAR(255);

/* The values offered for a field, in POS order; their files are FILES_INFO_VALUE (content's section), the
   fields' own FILES_INFO (the shell's). */
CREATE TABLE INFO_VALUE (
  ID INTEGER NOT NULL PRIMARY KEY,
  INFO_ID INTEGER,
  NAME VARCHAR(255),
  DESCR BLOB SUB_TYPE 1,
  KIND_KEY VARCHAR(50),
  PARAMS VARCHAR(255),
  SEO_CODE VARCHAR(255),
  POS INTEGER DEFAULT 0
);
CREATE INDEX INFO_VALUE_INFO ON INFO_VALUE (INFO_ID, POS);
CREATE GENERATOR GEN_INFO_VALUE_ID;

/* The topic tree (the tree table TOPIC of the shell's section, set GET_TOPIC / PUT_TOPIC) with what the topic
   manager edits: the HTML texts, the link of a link topic, the search-engine fields, the keys of the topic's
   template and of its goods' order. CUT_TOPIC, the reference copy, keeps only the tree's columns. */
ALTER TABLE TOPIC ADD INTRO BLOB SUB_TYPE 1, ADD DESCR BLOB SUB_TYPE 1, ADD LINK VARCHAR(1024),
  ADD SEO_PSU VARCHAR(255), ADD SEO_TITLE VARCHAR(1024), ADD SEO_DESCR BLOB SUB_TYPE 1,
  ADD SEO_KEYWORDS VARCHAR(1024), ADD SEO_LINK VARCHAR(1024), ADD IN_XML SMALLINT DEFAULT 1,
  ADD TEMPL_KEY VARCHAR(50), ADD ORDER_KEY VARCHAR(50), ADD ORDER_ASC SMALLINT DEFAULT 0,
  ADD OPTION_CODE VARCHAR(255);

/* The alternative trees: each KIND_KEY of ALT_TOPIC_KIND_KEY is a tree of its own whose entries stand for
   topics (TOPIC_ID) under names of their own. */
CREATE TABLE ALT_TOPIC (
  ID INTEGER NOT NULL PRIMARY KEY,
  KIND_KEY VARCHAR(50),
  TOPIC_ID INTEGER,
  NAME VARCHAR(255),
  TINDEX INTEGER DEFAULT 0,
  TLEVEL INTEGER DEFAULT 0,
  ABSINDEX INTEGER DEFAULT 0
);
CREATE INDEX ALT_TOPIC_KIND ON ALT_TOPIC (KIND_KEY, ABSINDEX);
CREATE GENERATOR GEN_ALT_TOPIC_ID;

/* Who may handle a topic's goods in the user frame, the price manager and the control store: a staff group
   (GROUP_ID) or a user (USER_ID). A right that no one set reads as 0, so the save step finds the rows that
   grant nothing. */
CREATE TABLE TOPIC_RIGHT (
  ID INTEGER NOT NULL PRIMARY KEY,
  TOPIC_ID INTEGER,
  GROUP_ID INTEGER,
  USER_ID INTEGER,
  FOR_FRAME SMALLINT DEFAULT 0,
  FOR_PRICE SMALLINT DEFAULT 0,
  FOR_CTRL SMALLINT DEFAULT 0
);
CREATE INDEX TOPIC_RIGHT_TOPIC ON TOPIC_RIGHT (TOPIC_ID);
CREATE GENERATOR GEN_TOPIC_RIGHT_ID;

/* The staff groups and users with full access to every topic, as the server sends them. */
CREATE TABLE V_TOPIC_ACCESS (
  ID INTEGER NOT NULL PRIMARY KEY,
  GROUP_ID INTEGER,
  USER_ID INTEGER
);
CREATE GENERATOR GEN_V_TOPIC_ACCESS_ID;
