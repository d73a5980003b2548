insert into t (a, "B c") values (:1, :name) -- :no
/* :none */