-- Removed goods and store comments

/* The goods removed from the shop's catalogue that the server still holds, as the set GET_REMOVE_STORE
   gave them (the download replaces the rows). Only a copy: restoring and deleting for good are server
   commands, after which the rows they dealt with are dropped here. */
CREATE TABLE REMOVE_STORE (
  ID INTEGER NOT NULL PRIMARY KEY,
  CODE_SHOP VARCHAR(255),
  CODE_PROV VARCHAR(255),
  CODE_MADE VARCHAR(255),
  NAME VARCHAR(255)
);
/* Set by the download with the set's tables; no id is made here. */
CREATE GENERATOR GEN_REMOVE_STORE_ID;

/* The working copy of the visitors' reviews, keyed by the server's review id, filled by GET_STORE_COMMENT
   (which replaces every row). WAS_UPDATE above 0: edited since the last save; WILL_DELETE above 0: deleted
   on the server at the next save. STORE_CODE and STORE_NAME are the goods' own, never sent back. */
CREATE TABLE STORE_COMMENT (
  ID INTEGER NOT NULL PRIMARY KEY,
  WAS_UPDATE SMALLINT DEFAULT 0,
  WILL_DELETE SMALLINT DEFAULT 0,
  STORE_ID INTEGER,
  STORE_CODE VARCHAR(255),
  STORE_NAME VARCHAR(255),
  USER_NAME VARCHAR(255),
  USER_EMAIL VARCHAR(255),
  USER_IP VARCHAR(64),
  PARAMS VARCHAR(4000),
  AWARD SMALLINT,
  POSITIVE BLOB SUB_TYPE 1,
  NEGATIVE BLOB SUB_TYPE 1,
  SUMMARY BLOB SUB_TYPE 1,
  PRO_CNT INTEGER,
  CONTRA_CNT INTEGER,
  CREATE_TIME DATE
);
CREATE INDEX STORE_COMMENT_CREATE_TIME ON STORE_COMMENT (CREATE_TIME);
CREATE GENERATOR GEN_STORE_COMMENT_ID;

/* Row uploads of UPDATE_STORE_COMMENT into the server's store_comment: the edited reviews (a review to
   delete is not updated first) and the reviews to delete. */
CREATE VIEW V_STORE_COMMENT_UPDATE (ID, STORE_ID, USER_NAME, USER_EMAIL, USER_IP, PARAMS, AWARD, POSITIVE, NEGATIVE,
  SUMMARY, PRO_CNT, CONTRA_CNT, CREATE_TIME) AS
  SELECT ID, STORE_ID, USER_NAME, USER_EMAIL, USER_IP, PARAMS, AWARD, POSITIVE, NEGATIVE, SUMMARY, PRO_CNT, CONTRA_CNT,
    CREATE_TIME FROM STORE_COMMENT WHERE WAS_UPDATE > 0 AND (WILL_DELETE IS NULL OR WILL_DELETE = 0);
CREATE VIEW V_STORE_COMMENT_DELETE (ID) AS
  SELECT ID FROM STORE_COMMENT WHERE WILL_DELETE > 0;
