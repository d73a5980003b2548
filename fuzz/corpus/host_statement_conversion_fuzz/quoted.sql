insert into t values ('it''s ?', "col?""x", ?) -- ? in a comment
