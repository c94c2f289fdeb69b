/* The user frame's info page: a value deleted from the frame takes the goods info rows that chose it and its
   files along, so no goods points at a missing value. A bulk load with marking off (the check-out, an
   import) replaces the tables whole and brings consistent rows: it is left alone. */
SET TERM ^ ;
CREATE TRIGGER TAD_u_info_value_rows FOR U_INFO_VALUE ACTIVE AFTER DELETE AS
BEGIN
  IF (RDB$GET_CONTEXT('USER_SESSION', 'U_MARK_OFF') IS DISTINCT FROM '1') THEN
  BEGIN
    DELETE FROM U_STORE_INFO WHERE VALUE_ID = OLD.ID;
    DELETE FROM U_FILES_INFO_VALUE WHERE ELEM_ID = OLD.ID;
  END
END^
SET TERM ; ^
