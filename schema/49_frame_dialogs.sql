/* The user frame's goods list in the order of its links: the index is walked instead of a sort of every
   line (the list is read whole again after a group setup). By topic for the topic mode, by place alone for
   the modes that list more than one topic. */
CREATE INDEX U_TOPIC_STORE_TOPIC_POS ON U_TOPIC_STORE (TOPIC_ID, POS);
CREATE INDEX U_TOPIC_STORE_POS ON U_TOPIC_STORE (POS);
