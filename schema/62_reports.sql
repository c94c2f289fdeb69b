-- Reports: the checked-out set GET_REPORT / PUT_REPORT of the report window, the reference copies the report
-- runs of the goods, order and client windows read, and the rows a run hands to its template

/* The report templates are the tree table REPORT (FOLDER 1 a folder, 0 a report) of the shell's schema; their
   REPORT_FILE holds the template as Base64 text, 76 characters a line. IDs are the server's (the check-out
   sets GEN_REPORT_ID). */
ALTER TABLE REPORT ADD REPORT_FILE BLOB SUB_TYPE 1;

/* Who may run a report: a staff group (GROUP_ID) or a user (USER_ID). */
CREATE TABLE REPORT_RIGHT (
  ID INTEGER NOT NULL PRIMARY KEY,
  REPORT_ID INTEGER,
  GROUP_ID INTEGER,
  USER_ID INTEGER
);
CREATE INDEX REPORT_RIGHT_REPORT ON REPORT_RIGHT (REPORT_ID);
CREATE GENERATOR GEN_REPORT_RIGHT_ID;

/* The reports as the windows that run them fetch them with their reference sets. */
CREATE TABLE CUT_REPORT (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(255),
  FOLDER SMALLINT DEFAULT 0,
  REPORT_FILE BLOB SUB_TYPE 1,
  TLEVEL INTEGER DEFAULT 0,
  ABSINDEX INTEGER DEFAULT 0
);
CREATE GENERATOR GEN_CUT_REPORT_ID;

CREATE TABLE CUT_REPORT_RIGHT (
  ID INTEGER NOT NULL PRIMARY KEY,
  REPORT_ID INTEGER,
  GROUP_ID INTEGER,
  USER_ID INTEGER
);
CREATE INDEX CUT_REPORT_RIGHT_REPORT ON CUT_REPORT_RIGHT (REPORT_ID);
CREATE GENERATOR GEN_CUT_REPORT_RIGHT_ID;

/* Groups and users with access to every report, as the server sends them. */
CREATE TABLE V_REPORT_ACCESS (
  ID INTEGER NOT NULL PRIMARY KEY,
  GROUP_ID INTEGER,
  USER_ID INTEGER
);
CREATE GENERATOR GEN_V_REPORT_ACCESS_ID;

/* The ids of the rows a report run hands to its template (goods, orders or clients), in the order they were
   selected; emptied before each run. */
CREATE TABLE SELECT_ITEMS (
  ID INTEGER
);
CREATE INDEX SELECT_ITEMS_ID ON SELECT_ITEMS (ID);
