-- The goods editor and the user frame's goods actions: indexes for their statements. (CUT_USER_SHOP.LOGIN,
-- which the frame copy names users by, is in the shell's table already.)

/* A goods' rows of one info field (the node texts, the value toggles, the decimal row). */
CREATE INDEX U_STORE_INFO_STORE_INFO ON U_STORE_INFO (STORE_ID, INFO_ID);
/* The value list joins the goods' rows by value. */
CREATE INDEX U_STORE_INFO_VALUE_ID ON U_STORE_INFO (VALUE_ID);
/* A new goods' place: the largest POS of every link. */
CREATE DESCENDING INDEX U_TOPIC_STORE_POS_DESC ON U_TOPIC_STORE (POS);
