-- One session on 2021-03-04. Students 1, 5 present, 2, 6 tardy, 3 absent,
-- 4 without attendance. Question 1 true/false (key 1, weight 2), 2
-- multiple answer (key 5, weight 4), 3 a text question with a mask, 4 a
-- multiple choice without a correct answer (0).
INSERT INTO CLASS VALUES (1, 'Biology', 0, '00123456');
INSERT INTO SESSION VALUES (1, 0, 1, 1, 'Cells', '2021-03-04 10:30:00', NULL);
INSERT INTO QUESTION (ID, SessionID, Type, Text, CorrectAnswer, Weight) VALUES (1, 1, 1, 'True?', 1, 2), (2, 1, 3, 'Pick', 5, 4), (3, 1, 4, 'Name it', 1, 1), (4, 1, 2, 'Opinion', 0, 1);
INSERT INTO QUESTION_RESPONSE VALUES (1, 1, 1, 10), (1, 2, 2, 10), (1, 3, 1, 10), (1, 4, 1, 10),
  (2, 1, 5, 11), (2, 2, 1, 11), (2, 3, 5, 11), (2, 5, 2, 11), (2, 6, 7, 11),
  (3, 1, 1, 12), (4, 1, 1, 13);
INSERT INTO RESPONSE_ANSWER VALUES (1, 3, 1, 'mitochondria', 0);
